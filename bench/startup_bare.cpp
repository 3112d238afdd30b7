// The yardstick of the start-up benchmark: a bare Qt Widgets window that opens the same database file,
// reads every column of one list's live items into structs of QStrings, lists their titles in a
// QListView, then exits after its first painted frame and says when (the same line the application
// prints under BRAMBLEWORX_BENCH_EXIT_AFTER_FIRST_FRAME).
//
//   startup_bare <database file> <list id>

#include <QAbstractListModel>
#include <QApplication>
#include <QEvent>
#include <QListView>
#include <QTimer>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Installed on the list's viewport, it reacts only to the first paint; m_seen stops later repaints
// from scheduling more exits.
class FirstFrame : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // A zero-delay timer runs after the current paint returns to the event loop, so the
            // stamp falls after the first frame's paint, not before it.
            QTimer::singleShot(0, qApp, [] {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
                std::fprintf(stderr, "BRAMBLEWORX_FIRST_FRAME_EPOCH_MS=%lld\n", static_cast<long long>(ms));
                std::fflush(stderr);
                QCoreApplication::exit(0);
            });
        }
        // The paint is never swallowed, so the frame still draws.
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

// Members follow the SELECT's column order 0 to 16; the aggregate initialisation in main depends
// on it, so reorder both together.
struct Item {
    qint64 modifiedAtUtc = 0;
    bool deleted = false;
    bool dirty = false;
    QString id;
    std::optional<QString> seriesId;
    QString title;
    qint64 importance = 0;
    bool titleBold = false;
    QString listId;
    QString type;
    qint64 timeToComplete = 0;
    QString note;
    std::optional<qint64> deadlineUtc;
    bool isAllDay = false;
    std::optional<qint64> dateTimeCompleted;
    qint64 sortOrder = 0;
    std::optional<QString> alertOffsets;
};

QString text(sqlite3_stmt* s, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}
// A NULL column yields nullopt rather than an empty string, keeping nullable columns distinct from
// empty text.
std::optional<QString> optionalText(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return text(s, i);
}
std::optional<qint64> optionalInt(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(s, i);
}

class ItemModel : public QAbstractListModel {
public:
    explicit ItemModel(std::vector<Item> items)
        : m_items(std::move(items))
    {
    }
    // A valid parent gets zero rows, which keeps the model flat.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return m_items[std::size_t(index.row())].title;
    }

private:
    std::vector<Item> m_items;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Exits with 2 for missing arguments and 1 if the file cannot be opened.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <database file> <list id>\n", argv[0]);
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    sqlite3_stmt* s = nullptr;
    // Only live, uncompleted items of the list, ordered by deadline; SQLite sorts NULL deadlines
    // first.
    sqlite3_prepare_v2(db,
                       "SELECT modified_at_utc, deleted, dirty, id, series_id, title, importance, title_bold, list_id, "
                       "type, time_to_complete, note, deadline_utc, is_all_day, date_time_completed, sort_order, "
                       "alert_offsets FROM tasks WHERE list_id = ? AND deleted = 0 "
                       "AND date_time_completed IS NULL ORDER BY deadline_utc",
                       -1, &s, nullptr);
    // SQLITE_TRANSIENT makes SQLite keep its own copy of the id.
    sqlite3_bind_text(s, 1, argv[2], -1, SQLITE_TRANSIENT);
    std::vector<Item> items;
    while (sqlite3_step(s) == SQLITE_ROW) {
        items.push_back(Item{
            sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1) != 0, sqlite3_column_int64(s, 2) != 0, text(s, 3),
            optionalText(s, 4), text(s, 5), sqlite3_column_int64(s, 6), sqlite3_column_int64(s, 7) != 0, text(s, 8),
            text(s, 9), sqlite3_column_int64(s, 10), text(s, 11), optionalInt(s, 12), sqlite3_column_int64(s, 13) != 0,
            optionalInt(s, 14), sqlite3_column_int64(s, 15), optionalText(s, 16)});
    }
    // The database is closed before any widget exists, so all reading finishes before the window
    // is built.
    sqlite3_finalize(s);
    sqlite3_close(db);

    ItemModel model(std::move(items));
    QListView list;
    // Lets the view size rows from one item instead of measuring every title.
    list.setUniformItemSizes(true);
    list.setModel(&model);

    FirstFrame firstFrame;
    list.viewport()->installEventFilter(&firstFrame);
    list.resize(1200, 800);
    list.show();
    // Returns the 0 that the first-frame timer passes to exit.
    return QApplication::exec();
}
