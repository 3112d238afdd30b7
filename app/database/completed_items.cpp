#include "database/completed_items.h"

#include "database/row_reads.h"
#include "database/store_core.h"
#include "domain/work_progress.h"
#include "engine/utf8_text.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <sqlite3.h>

namespace {

// Items whose texts are read together.
constexpr std::size_t kBatchItems = 65536;

void setTotalToHighestRowid(StoreCore& core, WorkProgress* progress)
{
    if (progress)
        progress->setTotal(core.queryInt("SELECT max(rowid) FROM tasks").value_or(0));
}

// A text column's bytes as stored; a NULL fails as a row read does.
QByteArray storedText(const Statement& row, int column)
{
    const QByteArrayView stored = row.bytes(column);
    if (stored.isNull())
        row.text(column);
    return stored.toByteArray();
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

void readLiveTasks(StoreCore& core, WorkProgress* progress, const std::function<void(const Task& task)>& eachTask)
{
    setTotalToHighestRowid(core, progress);
    StoreCore::Lease lease =
        core.prepare("SELECT " + tasksTable().columnList() + ", rowid FROM tasks WHERE deleted = 0");
    const ColumnPositions positions(lease.row(), tasksTable());
    const int rowidColumn = int(tasksTable().columns().size());
    RepeatedTexts texts(tasksTable().columns().size());
    ProgressSteps steps(progress);
    while (lease.step()) {
        const Task task = readRow<Task>(lease.row(), positions, texts);
        steps.rowAt(lease.row().int64(rowidColumn));
        eachTask(task);
    }
}

void readCompletedItems(StoreCore& core, const std::vector<TaskList>& lists, WorkProgress* progress,
                        const std::function<void(int list, const Task& item)>& eachItem)
{
    setTotalToHighestRowid(core, progress);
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

    // Only what is written of an item, read a batch at a time in rowid order: read in the order written,
    // the items would be spread over the whole table, each read a page the cache no longer holds.
    StoreCore::Lease lease = core.prepare("SELECT title, note FROM tasks WHERE rowid = ?");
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
                texts[at] = std::pair(storedText(lease.row(), 0), storedText(lease.row(), 1));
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
            eachItem(place.list, item);
            steps.row();
        }
    }
}
