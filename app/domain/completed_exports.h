#pragma once

#include "domain/rows.h"

#include <QString>

#include <functional>
#include <vector>

// The plain-text and RTF exports of completed items. lists: the lists chosen, in the user's order;
// tasks: every live task. A list's completed items (its tasks with a completion time) come oldest first,
// under a line for each completion day ("Mon January 6 2025", local time); a list without any is left
// out. A note that is only blanks is left out too.

// Lines end in "\n". Per list: its title in capitals; then per new day an empty line and the day; per
// item its title, its note as stored (when not blank), and an empty line.
QString completedAsText(const std::vector<TaskList>& lists, const std::vector<Task>& tasks);

// The same as an RTF document (Arial, 12 points; list titles bold at 16 points, days in italics, item
// titles bold). Pure ASCII: everything else is escaped.
QString completedAsRtf(const std::vector<TaskList>& lists, const std::vector<Task>& tasks);

// Either export written a piece at a time, in document order, for an export too large to hold: begin(),
// then for each list that has completed items list() and its completed items oldest first through item(),
// then end(). Each piece goes to `out` as it is made; together they are what the functions above return.
class CompletedExportWriter {
public:
    enum class Format { Text, Rtf };

    CompletedExportWriter(Format format, std::function<void(const QString& piece)> out);

    void begin();
    void list(const TaskList& list);
    void item(const Task& item);
    void end();

private:
    void paragraph(const char* opening, const QString& text);

    Format m_format;
    std::function<void(const QString&)> m_out;
    QString m_previousDay;
    bool m_listStarted = false;
};

// Text for an RTF paragraph: "\r\n" as a line end; backslash and braces escaped; line ends as "\line ",
// tabs as "\tab "; every UTF-16 unit above 127 as "\u" with its signed 16-bit value, then "?".
QString rtfEscaped(const QString& text);

// "Mon January 6 2025": the local day of a completion instant, in US English.
QString completionDayText(const QDateTime& completedUtc);
