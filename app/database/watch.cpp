#include "database/watch.h"

#include "database/app_database.h"

WatchBase::WatchBase(AppDatabase& database, QStringList tables)
    : m_database(&database)
    , m_tables(std::move(tables))
{
    connect(&database, &AppDatabase::tableUpdates, this, &WatchBase::onTablesChanged);
    schedule();
}

WatchBase::~WatchBase() = default;

void WatchBase::onTablesChanged(const QStringList& tables)
{
    for (const QString& table : tables) {
        if (m_tables.contains(table)) {
            schedule();
            return;
        }
    }
}

void WatchBase::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &WatchBase::refresh, Qt::QueuedConnection);
}

void WatchBase::refresh()
{
    m_scheduled = false;
    if (!m_database)
        return;
    try {
        run(m_database->core());
    } catch (const std::exception& e) {
        m_errorMessage = QString::fromUtf8(e.what());
        emit failed(m_errorMessage);
        return;
    } catch (...) {
        // Nothing may escape into the event loop.
        m_errorMessage = QStringLiteral("The watched query failed");
        emit failed(m_errorMessage);
        return;
    }
    m_errorMessage.clear();
    m_hasRows = true;
    emit changed();
}
