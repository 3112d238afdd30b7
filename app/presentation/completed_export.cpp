#include "presentation/completed_export.h"

#include "database/app_database.h"
#include "database/row_reads.h"
#include "domain/completed_exports.h"
#include "domain/ics_export.h"
#include "domain/local_time.h"
#include "domain/work_progress.h"
#include "engine/utf8_text.h"

#include <QHash>
#include <QStringEncoder>

#include <algorithm>
#include <string>

#include <sqlite3.h>

const std::vector<ExportFormat>& exportFormats()
{
    static const std::vector<ExportFormat> formats{
        {QStringLiteral("txt"), QStringLiteral("Text (.txt)"), QStringLiteral("text/plain")},
        {QStringLiteral("rtf"), QStringLiteral("Rich text (.rtf)"), QStringLiteral("application/rtf")},
        {QStringLiteral("ics"), QStringLiteral("iCalendar (.ics)"), QStringLiteral("text/calendar")},
    };
    return formats;
}

const ExportFormat& exportFormat(const QString& id)
{
    for (const ExportFormat& format : exportFormats()) {
        if (format.id == id)
            return format;
    }
    return exportFormats().back();
}

QString exportFileName(const QDateTime& now, const QString& formatId)
{
    return toLocal(now).toString(QStringLiteral("yyyy-MM-dd_HH-mm")) + QStringLiteral("-brambleworx-export.")
           + exportFormat(formatId).id;
}

QCoro::Task<QString> completedAsIcsStr(AppDatabase& database, QSet<QString> chosenListIds)
{
    const std::vector<Task> tasks = co_await database.getAllTasks();
    co_return completedAsIcs(tasks, chosenListIds);
}

QCoro::Task<QByteArray> completedExportContent(AppDatabase& database, QString formatId,
                                               std::vector<TaskList> chosenLists, std::vector<Task> tasks)
{
    const QString id = exportFormat(formatId).id;
    if (id == QLatin1String("txt"))
        co_return completedAsText(chosenLists, tasks).toUtf8();
    if (id == QLatin1String("rtf"))
        co_return completedAsRtf(chosenLists, tasks).toUtf8();
    QSet<QString> ids;
    for (const TaskList& list : chosenLists)
        ids.insert(list.id);
    co_return (co_await completedAsIcsStr(database, ids)).toUtf8();
}

namespace {

// Items whose texts are read together.
constexpr std::size_t kBatchItems = 65536;

// Collects the pieces as UTF-8 in a piece buffer.
class Utf8Pieces {
public:
    explicit Utf8Pieces(const ByteSink& out)
        : m_buffer(out)
        , m_encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless)
    {
    }
    void add(const QString& piece)
    {
        QByteArray& text = m_buffer.text();
        const qsizetype at = text.size();
        text.resize(at + piece.size() * 3);
        char* end = m_encoder.appendToBuffer(text.data() + at, piece);
        text.resize(end - text.constData());
        m_buffer.maybeFlush();
    }
    void flush() { m_buffer.flush(); }

private:
    PieceBuffer m_buffer;
    QStringEncoder m_encoder;
};

// A text column's bytes as stored; a NULL fails as a row read does.
QByteArray storedText(sqlite3_stmt* statement, int column)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!data)
        Statement(statement).text(column);
    return QByteArray(data, sqlite3_column_bytes(statement, column));
}

std::string selectTasks(std::string_view condition)
{
    return "SELECT " + tasksTable().columnList() + ", rowid FROM tasks WHERE " + std::string(condition);
}

// Every live task in the store's order (a table scan: rowid order) to eachRow(row, rowid).
template <class EachRow>
void scanTasks(StoreCore& core, std::string_view condition, EachRow&& eachRow)
{
    StoreCore::Lease lease = core.prepare(selectTasks(condition));
    const ColumnPositions positions(lease.row(), tasksTable());
    const int rowidColumn = int(tasksTable().columns().size());
    RepeatedTexts texts(tasksTable().columns().size());
    while (lease.step())
        eachRow(readRow<Task>(lease.row(), positions, texts), lease.row().int64(rowidColumn));
}

void writeCalendar(StoreCore& core, const QSet<QString>& ids, Utf8Pieces& pieces, WorkProgress* progress)
{
    pieces.add(icsCalendarStart());
    ProgressSteps steps(progress);
    scanTasks(core, "deleted = 0", [&](const Task& task, qint64 rowid) {
        steps.rowAt(rowid);
        if (ids.contains(task.listId))
            pieces.add(taskAsIcs(task));
    });
    pieces.add(icsCalendarEnd());
}

void writeLists(StoreCore& core, CompletedExportWriter::Format format, const std::vector<TaskList>& lists,
                Utf8Pieces& pieces, WorkProgress* progress)
{
    // Where each completed item goes: its list's place, its completion time, its place in the store. Sorted,
    // they give each list's items oldest first, ties in the store's order, as the whole export orders them.
    struct Place {
        int list;
        qint64 completed;
        qint64 rowid;
        auto operator<=>(const Place&) const = default;
    };
    QHash<QString, int> listIndex;
    for (std::size_t i = 0; i < lists.size(); ++i)
        listIndex.insert(lists[i].id, int(i));
    std::vector<Place> places;
    {
        StoreCore::Lease lease =
            core.prepare("SELECT list_id, date_time_completed, rowid FROM tasks WHERE deleted = 0 AND "
                         "date_time_completed IS NOT NULL");
        RepeatedTexts texts(1);
        ProgressSteps steps(progress);
        QString listId;
        while (lease.step()) {
            const qint64 rowid = lease.row().int64(2);
            steps.rowAt(rowid);
            texts.read(lease.row(), 0, 0, listId);
            const auto found = listIndex.constFind(listId);
            if (found != listIndex.constEnd())
                places.push_back({*found, lease.row().int64(1), rowid});
        }
    }
    std::sort(places.begin(), places.end());
    if (progress)
        progress->setTotal(progress->total() + qint64(places.size()));

    CompletedExportWriter writer(format, [&pieces](const QString& piece) { pieces.add(piece); });
    writer.begin();
    // Only what the writer writes of an item, read a batch at a time in rowid order: read in the order
    // written, the items would be spread over the whole table, each read a page the cache no longer holds.
    StoreCore::Lease lease = core.prepare("SELECT title, note FROM tasks WHERE rowid = ?");
    int currentList = -1;
    ProgressSteps steps(progress);
    Task item;
    std::vector<std::pair<qint64, std::size_t>> byRowid;
    // The batch's texts as stored (UTF-8): half the memory of decoded ones.
    std::vector<std::optional<std::pair<QByteArray, QByteArray>>> texts;
    for (std::size_t first = 0; first < places.size(); first += kBatchItems) {
        const std::size_t end = std::min(places.size(), first + kBatchItems);
        byRowid.clear();
        for (std::size_t i = first; i < end; ++i)
            byRowid.emplace_back(places[i].rowid, i - first);
        std::sort(byRowid.begin(), byRowid.end());
        texts.assign(end - first, std::nullopt);
        for (const auto& [rowid, at] : byRowid) {
            lease.bindValue(1, rowid);
            if (lease.step())
                texts[at] = std::pair(storedText(lease.handle(), 0), storedText(lease.handle(), 1));
            sqlite3_reset(lease.handle());
        }
        for (std::size_t i = first; i < end; ++i) {
            std::optional<std::pair<QByteArray, QByteArray>>& text = texts[i - first];
            if (!text)
                continue;
            const Place& place = places[i];
            item.title = engine::utf8Text(text->first);
            item.note = engine::utf8Text(text->second);
            text.reset();
            item.dateTimeCompleted = QDateTime::fromSecsSinceEpoch(place.completed, Qt::UTC);
            if (place.list != currentList) {
                currentList = place.list;
                writer.list(lists[std::size_t(place.list)]);
            }
            writer.item(item);
            steps.row();
        }
    }
    writer.end();
}

} // namespace

bool hasCompletedIn(StoreCore& core, const QSet<QString>& chosenListIds)
{
    if (chosenListIds.isEmpty())
        return false;
    std::string sql = "SELECT 1 FROM tasks WHERE deleted = 0 AND date_time_completed IS NOT NULL AND list_id IN (?";
    SqlParams ids;
    for (const QString& id : chosenListIds) {
        if (!ids.empty())
            sql += ", ?";
        ids.push_back(id);
    }
    sql += ") LIMIT 1";
    return core.queryInt(sql, ids).has_value();
}

void writeCompletedExport(StoreCore& core, const QString& formatId, const std::vector<TaskList>& chosenLists,
                          const ByteSink& out, WorkProgress* progress)
{
    if (progress)
        progress->setTotal(core.queryInt("SELECT max(rowid) FROM tasks").value_or(0));
    Utf8Pieces pieces(out);
    const QString id = exportFormat(formatId).id;
    if (id == QLatin1String("txt") || id == QLatin1String("rtf")) {
        const auto format =
            id == QLatin1String("txt") ? CompletedExportWriter::Format::Text : CompletedExportWriter::Format::Rtf;
        writeLists(core, format, chosenLists, pieces, progress);
    } else {
        QSet<QString> ids;
        for (const TaskList& list : chosenLists)
            ids.insert(list.id);
        writeCalendar(core, ids, pieces, progress);
    }
    pieces.flush();
}
