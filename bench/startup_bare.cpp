// The yardstick of the start-up benchmark: a bare Qt Widgets window that opens the same database file,
// loads the open items of one list and lists them, then exits after its first painted frame and says
// when (the same line the application prints under BRAMBLEWORX_BENCH_EXIT_AFTER_FIRST_FRAME).
//
//   startup_bare <database file> <list id>

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QTimer>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace {

class FirstFrame : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
                std::fprintf(stderr, "BRAMBLEWORX_FIRST_FRAME_EPOCH_MS=%lld\n", static_cast<long long>(ms));
                std::fflush(stderr);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <database file> <list id>\n", argv[0]);
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    QListWidget list;
    list.setUniformItemSizes(true);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT title, deadline_utc FROM tasks WHERE list_id = ? AND deleted = 0 "
                       "AND date_time_completed IS NULL ORDER BY deadline_utc",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, argv[2], -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* title = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        list.addItem(QString::fromUtf8(title ? title : ""));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);

    FirstFrame firstFrame;
    list.viewport()->installEventFilter(&firstFrame);
    list.resize(1200, 800);
    list.show();
    return QApplication::exec();
}
