/*
 * Produces completed-item export files as text, RTF or iCalendar, either whole in memory from
 * coroutine reads of the database or streamed piece by piece from a store snapshot into a byte
 * sink. Every entry point resolves the format id through exportFormat, so an unknown id behaves as
 * iCalendar.
 */
#include "presentation/completed_export.h"

#include "database/app_database.h"
#include "database/completed_items.h"
#include "domain/completed_exports.h"
#include "domain/ics_export.h"
#include "domain/local_time.h"
#include "domain/work_progress.h"

#include <QStringEncoder>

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
    // Normalising the id first means an unknown one takes the iCalendar branch below.
    const QString id = exportFormat(formatId).id;
    if (id == QLatin1String("txt"))
        co_return completedAsText(chosenLists, tasks).toUtf8();
    if (id == QLatin1String("rtf"))
        co_return completedAsRtf(chosenLists, tasks).toUtf8();
    // The calendar ignores the passed tasks and reads every task from the database again,
    // filtering by these list ids.
    QSet<QString> ids;
    for (const TaskList& list : chosenLists)
        ids.insert(list.id);
    co_return (co_await completedAsIcsStr(database, ids)).toUtf8();
}

namespace {

// Collects the pieces as UTF-8 in a piece buffer.
class Utf8Pieces {
public:
    // The stateless flag keeps no conversion state between calls, so each added piece is encoded
    // on its own.
    explicit Utf8Pieces(const ByteSink& out)
        : m_buffer(out)
        , m_encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless)
    {
    }
    void add(const QString& piece)
    {
        QByteArray& text = m_buffer.text();
        // Each UTF-16 unit encodes to at most three UTF-8 bytes, and a surrogate pair of two units
        // to four, so growing by three per unit is enough before trimming to what was written.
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

} // namespace

void writeCompletedExport(StoreCore& core, const QString& formatId, const std::vector<TaskList>& chosenLists,
                          const ByteSink& out, WorkProgress* progress)
{
    Utf8Pieces pieces(out);
    const QString id = exportFormat(formatId).id;
    if (id == QLatin1String("txt") || id == QLatin1String("rtf")) {
        const auto format =
            id == QLatin1String("txt") ? CompletedExportWriter::Format::Text : CompletedExportWriter::Format::Rtf;
        CompletedExportWriter writer(format, [&pieces](const QString& piece) { pieces.add(piece); });
        writer.begin();
        // -1 matches no list index, so the first item always writes its list's header; after that,
        // a header is written whenever an item's list index differs from the previous item's.
        int currentList = -1;
        readCompletedItems(core, chosenLists, progress, [&](int list, const Task& item) {
            if (list != currentList) {
                currentList = list;
                writer.list(chosenLists[std::size_t(list)]);
            }
            writer.item(item);
        });
        writer.end();
    } else {
        QSet<QString> ids;
        for (const TaskList& list : chosenLists)
            ids.insert(list.id);
        pieces.add(icsCalendarStart());
        // Unlike the text formats, this branch walks every live task and keeps those whose list id
        // was chosen.
        readLiveTasks(core, progress, [&](const Task& task) {
            if (ids.contains(task.listId))
                pieces.add(taskAsIcs(task));
        });
        pieces.add(icsCalendarEnd());
    }
    // Hands on whatever the buffer still holds after the last piece.
    pieces.flush();
}
