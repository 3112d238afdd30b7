/*
 * Writes completed tasks as iCalendar text: fixed calendar opening lines, one VEVENT per task,
 * then the closing line. Each property value is escaped by icsText before icsLine folds it, so the
 * escapes count toward the 75 octets. Times are written as UTC stamps.
 */
#include "domain/ics_export.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxLineOctets = 75;

int utf8Length(char32_t codePoint)
{
    // For example, "é" takes 2 octets, "€" takes 3 and a character beyond the Basic Multilingual
    // Plane takes 4.
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

} // namespace

QString icsInstant(const QDateTime& instant)
{
    return instant.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString icsText(const QString& text)
{
    QString out;
    // One extra unit per eight is a guess at the room escapes need; the string still grows past
    // it.
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u';':
            out += QStringLiteral("\\;");
            break;
        case u',':
            out += QStringLiteral("\\,");
            break;
        case u'\r':
            // A CRLF pair becomes one "\n", not two.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral("\\n");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QChar(c);
            break;
        default:
            if (c < 0x20 || c == 0x7F)
                break; // a control character: no value may hold it
            out += QChar(c);
        }
    }
    return out;
}

QString icsLine(const QString& line)
{
    QString out;
    out.reserve(line.size() + line.size() / 32 + 2);
    int octets = 0;
    for (qsizetype i = 0; i < line.size();) {
        // Appended in place: a string per character made the export mostly allocation.
        const QChar c = line.at(i);
        char32_t codePoint = c.unicode();
        qsizetype units = 1;
        bool halfPair = false;
        if (c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(c, line.at(i + 1));
            units = 2;
        } else if (c.isSurrogate()) {
            // Half a pair is not a character: written as the replacement character, as UTF-8 would.
            codePoint = 0xFFFD;
            halfPair = true;
        }
        const int length = utf8Length(codePoint);
        // With 74 octets written, a 2-octet character would make 76, so a CRLF and a space come
        // first and the count restarts at 1 for that space.
        if (octets + length > kMaxLineOctets) {
            out += kCrLf;
            out += QLatin1Char(' ');
            octets = 1;
        }
        // U+FFFD takes 3 octets in UTF-8, matching the length counted above.
        if (halfPair)
            out += QChar(QChar::ReplacementCharacter);
        else
            out.append(line.constData() + i, units);
        octets += length;
        i += units;
    }
    out += kCrLf;
    return out;
}

QString taskAsIcs(const Task& task)
{
    // An item that is not completed adds nothing, so completedAsIcs needs no check of its own.
    if (!task.dateTimeCompleted)
        return {};
    // The completion instant serves as both DTSTAMP and DTSTART, so exporting the same task twice
    // gives the same lines.
    const QString instant = icsInstant(*task.dateTimeCompleted);
    QString out;
    out += icsLine(QStringLiteral("BEGIN:VEVENT"));
    out += icsLine(QStringLiteral("UID:") + icsText(task.id) + QStringLiteral("@theBrambleworx"));
    out += icsLine(QStringLiteral("DTSTAMP:") + instant);
    out += icsLine(QStringLiteral("DTSTART:") + instant);
    // The kind and the title are escaped together, so a comma or semicolon in the title cannot end
    // the value.
    out += icsLine(QStringLiteral("SUMMARY:")
                   + icsText(QStringLiteral("Brambleworx (") + task.type.text() + QStringLiteral("): ") + task.title));
    out += icsLine(QStringLiteral("DESCRIPTION:") + icsText(task.note));
    out += icsLine(QStringLiteral("STATUS:CONFIRMED"));
    out += icsLine(QStringLiteral("END:VEVENT"));
    return out;
}

QString icsCalendarStart()
{
    QString out;
    for (const char* line :
         {"BEGIN:VCALENDAR", "VERSION:2.0", "CALSCALE:GREGORIAN", "METHOD:PUBLISH", "PRODID:-//theBrambleworx//EN"})
        out += icsLine(QString::fromLatin1(line));
    return out;
}

QString icsCalendarEnd()
{
    return icsLine(QStringLiteral("END:VCALENDAR"));
}

QString completedAsIcs(const std::vector<Task>& tasks, const QSet<QString>& chosenListIds)
{
    QString out = icsCalendarStart();
    for (const Task& task : tasks) {
        if (chosenListIds.contains(task.listId))
            out += taskAsIcs(task);
    }
    out += icsCalendarEnd();
    return out;
}
