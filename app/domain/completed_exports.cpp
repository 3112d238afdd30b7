/*
 * Builds the text and RTF exports of completed items by driving one CompletedExportWriter over the
 * chosen lists. The writer only emits pieces through its callback. It tracks whether the current
 * list has printed an item yet and what the last day line was, so its calls must come in the order
 * begin, list, items, end. writeWhole() collects the pieces into one string.
 */
#include "domain/completed_exports.h"

#include "domain/local_time.h"

#include <QLocale>

#include <algorithm>
#include <functional>

namespace {

std::vector<const Task*> completedOf(const TaskList& list, const std::vector<Task>& tasks)
{
    std::vector<const Task*> items;
    for (const Task& task : tasks) {
        if (task.listId == list.id && task.dateTimeCompleted)
            items.push_back(&task);
    }
    // The sort is stable, so items completed at the same instant keep their order in tasks.
    std::stable_sort(items.begin(), items.end(),
                     [](const Task* a, const Task* b) { return *a->dateTimeCompleted < *b->dateTimeCompleted; });
    return items;
}

QString writeWhole(CompletedExportWriter::Format format, const std::vector<TaskList>& lists,
                   const std::vector<Task>& tasks)
{
    QString out;
    CompletedExportWriter writer(format, [&out](const QString& piece) { out += piece; });
    writer.begin();
    for (const TaskList& list : lists) {
        const std::vector<const Task*> items = completedOf(list, tasks);
        // A list with no completed items gets no title either.
        if (items.empty())
            continue;
        writer.list(list);
        for (const Task* item : items)
            writer.item(*item);
    }
    writer.end();
    return out;
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QString completionDayText(const QDateTime& completedUtc)
{
    // The year as a plain number: the pattern's four-digit year writes year 1 as 0001.
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QDate day = toLocal(completedUtc).date();
    // The pattern gives, for example, "Mon January 6 ", and the year is appended as a plain
    // number.
    return us.toString(day, QStringLiteral("ddd MMMM d ")) + QString::number(day.year());
}

QString completedAsText(const std::vector<TaskList>& lists, const std::vector<Task>& tasks)
{
    return writeWhole(CompletedExportWriter::Format::Text, lists, tasks);
}

QString completedAsRtf(const std::vector<TaskList>& lists, const std::vector<Task>& tasks)
{
    return writeWhole(CompletedExportWriter::Format::Rtf, lists, tasks);
}

CompletedExportWriter::CompletedExportWriter(Format format, std::function<void(const QString&)> out)
    : m_format(format)
    , m_out(std::move(out))
{
}

void CompletedExportWriter::begin()
{
    if (m_format == Format::Rtf)
        m_out(QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\fs24\n"));
}

void CompletedExportWriter::paragraph(const char* opening, const QString& text)
{
    // The opening brace group is closed by "\par}", so every paragraph is a self-contained group.
    m_out(QLatin1String(opening) + rtfEscaped(text) + QStringLiteral("\\par}\n"));
}

void CompletedExportWriter::list(const TaskList& list)
{
    const QString title = list.title.toUpper();
    if (m_format == Format::Text)
        m_out(title + QLatin1Char('\n'));
    else
        paragraph("{\\pard\\sb360\\sa120\\b\\fs32 ", title);
    // Reset so that the next list's first item always gets a day line, even on the same day the
    // previous list ended.
    m_listStarted = false;
}

void CompletedExportWriter::item(const Task& item)
{
    // A day line before the list's first item and whenever the day changes.
    const QString dayText = completionDayText(*item.dateTimeCompleted);
    // The day text is compared rather than the instant, so two items on the same local day share
    // one day line.
    if (!m_listStarted || dayText != m_previousDay) {
        if (m_format == Format::Text)
            m_out(QLatin1Char('\n') + dayText + QLatin1Char('\n'));
        else
            paragraph("{\\pard\\sb240\\sa60\\i ", dayText);
    }
    m_listStarted = true;
    m_previousDay = dayText;
    if (m_format == Format::Text) {
        QString text = item.title + QLatin1Char('\n');
        if (!isBlank(item.note))
            text += item.note + QLatin1Char('\n');
        text += QLatin1Char('\n');
        m_out(text);
        return;
    }
    paragraph("{\\pard\\sb120\\b ", item.title);
    if (!isBlank(item.note))
        paragraph("{\\pard ", item.note);
}

void CompletedExportWriter::end()
{
    if (m_format == Format::Rtf)
        m_out(QStringLiteral("}"));
}

QString rtfEscaped(const QString& text)
{
    QString source = text;
    // Normalising first means a CRLF line end yields a single "\line " rather than also leaving a
    // stray carriage return.
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
    // Leaves room for about one escape per eight characters before the string must grow.
    out.reserve(source.size() + source.size() / 8);
    for (const QChar c : source) {
        const char16_t unit = c.unicode();
        switch (unit) {
        case u'\\':
        case u'{':
        case u'}':
            out += QLatin1Char('\\');
            out += c;
            break;
        case u'\n':
            out += QStringLiteral("\\line ");
            break;
        case u'\t':
            out += QStringLiteral("\\tab ");
            break;
        default:
            if (unit > 127)
                out += QStringLiteral("\\u") + QString::number(qint16(unit)) + QLatin1Char('?');
            else
                out += c;
        }
    }
    return out;
}
