#include "domain/completed_exports.h"

#include "domain/local_time.h"

#include <QLocale>

#include <algorithm>
#include <functional>

namespace {

// What both exports write, called in document order.
struct ExportWriter {
    std::function<void(const QString& title)> list;
    std::function<void(const QString& dayText)> day;
    std::function<void(const Task& item)> item;
};

std::vector<const Task*> completedOf(const TaskList& list, const std::vector<Task>& tasks)
{
    std::vector<const Task*> items;
    for (const Task& task : tasks) {
        if (task.listId == list.id && task.dateTimeCompleted)
            items.push_back(&task);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Task* a, const Task* b) { return *a->dateTimeCompleted < *b->dateTimeCompleted; });
    return items;
}

void writeCompleted(const std::vector<TaskList>& lists, const std::vector<Task>& tasks, const ExportWriter& writer)
{
    for (const TaskList& list : lists) {
        const std::vector<const Task*> items = completedOf(list, tasks);
        if (items.empty())
            continue;
        writer.list(list.title.toUpper());
        QString previousDay;
        for (const Task* item : items) {
            const QString dayText = completionDayText(*item->dateTimeCompleted);
            if (item == items.front() || dayText != previousDay)
                writer.day(dayText);
            previousDay = dayText;
            writer.item(*item);
        }
    }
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
    return us.toString(day, QStringLiteral("ddd MMMM d ")) + QString::number(day.year());
}

QString completedAsText(const std::vector<TaskList>& lists, const std::vector<Task>& tasks)
{
    QString out;
    writeCompleted(lists, tasks,
                   {[&](const QString& title) { out += title + QLatin1Char('\n'); },
                    [&](const QString& dayText) { out += QLatin1Char('\n') + dayText + QLatin1Char('\n'); },
                    [&](const Task& item) {
                        out += item.title + QLatin1Char('\n');
                        if (!isBlank(item.note))
                            out += item.note + QLatin1Char('\n');
                        out += QLatin1Char('\n');
                    }});
    return out;
}

QString completedAsRtf(const std::vector<TaskList>& lists, const std::vector<Task>& tasks)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\fs24\n");
    const auto paragraph = [&out](const char* opening, const QString& text) {
        out += QLatin1String(opening) + rtfEscaped(text) + QStringLiteral("\\par}\n");
    };
    writeCompleted(lists, tasks,
                   {[&](const QString& title) { paragraph("{\\pard\\sb360\\sa120\\b\\fs32 ", title); },
                    [&](const QString& dayText) { paragraph("{\\pard\\sb240\\sa60\\i ", dayText); },
                    [&](const Task& item) {
                        paragraph("{\\pard\\sb120\\b ", item.title);
                        if (!isBlank(item.note))
                            paragraph("{\\pard ", item.note);
                    }});
    out += QLatin1Char('}');
    return out;
}

QString rtfEscaped(const QString& text)
{
    QString source = text;
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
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
