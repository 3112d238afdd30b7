/*
 * Gives gtest cases a store on a fresh temporary folder that holds support and documents
 * subfolders, plus helpers that build rows. db() opens the connection on its first call and keeps
 * it. restart() drops it, so the next db() reopens the same files. setNow replaces the clock, and
 * TearDown resets it so a fixed time does not carry into later tests.
 */
#pragma once

#include "database/app_database.h"
#include "domain/clock.h"
#include "domain/local_time.h"

#include "operations/app_connection.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// A store on a temporary application-support folder (and documents folder), opened at first use.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("support"));
        QDir(m_dir.path()).mkpath(QStringLiteral("documents"));
    }
    void TearDown() override { Clock::reset(); }

    QString supportFolder() const { return m_dir.filePath(QStringLiteral("support")); }
    QString documentsFolder() const { return m_dir.filePath(QStringLiteral("documents")); }
    // Paths built from the two folders, so tests can look at the store files by name.
    QString databasePath() const { return supportFolder() + QStringLiteral("/release/brambleworx_v2.sqlite"); }
    QString v1Path() const { return documentsFolder() + QStringLiteral("/brambleworx.sqlite"); }

    AppDatabase& db()
    {
        if (!m_db)
            m_db = std::make_unique<AppDatabase>(openAppConnection(supportFolder(), documentsFolder()));
        return *m_db;
    }
    StoreCore& core() { return db().core(); }
    // Closes the store, as at the end of a run.
    void restart() { m_db.reset(); }

    // Fixes "now" at a whole second.
    static void setNow(const QDateTime& now)
    {
        Clock::setNowFunction([now] { return now; });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;
};

inline QDateTime utc(const char* iso)
{
    QDateTime value = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    // The wall time written in the text is kept and read as UTC, whatever zone the text names or
    // leaves out.
    value.setTimeSpec(Qt::UTC);
    return value;
}

inline TasksCompanion newTask(const QString& listId, const QString& title = QStringLiteral("item"))
{
    TasksCompanion task;
    task.title = title;
    task.importance = 0;
    task.listId = listId;
    task.type = QStringLiteral("task");
    task.timeToComplete = 0;
    return task;
}

inline TaskListsCompanion newList(const QString& title = QStringLiteral("list"),
                                  const QString& type = QStringLiteral("todo"))
{
    TaskListsCompanion list;
    list.title = title;
    list.type = type;
    return list;
}
