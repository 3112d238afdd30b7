#pragma once

#include "domain/rows.h"

#include <QSet>
#include <QString>

#include <vector>

// The iCalendar (RFC 5545) export of completed items: one event per completed item, at the instant it was
// completed (it has no DTEND, so it ends where it starts). Lines end in CRLF and are folded at 75 octets
// of UTF-8; encode the text as UTF-8 to write it.

// The calendar of the completed tasks whose list is chosen, in the order given.
QString completedAsIcs(const std::vector<Task>& tasks, const QSet<QString>& chosenListIds);

// The lines before the first event and after the last, for a calendar written a piece at a time.
QString icsCalendarStart();
QString icsCalendarEnd();

// The event lines of one item; empty when it is not completed.
QString taskAsIcs(const Task& task);

// One content line, folded: never more than 75 octets before a CRLF, never inside a character; every
// continuation line starts with a space.
QString icsLine(const QString& line);

// A property value: backslash, ";" and "," escaped; every line end (CRLF, LF or a lone CR) as "\n"; other
// control characters except tab dropped, since a value may hold none.
QString icsText(const QString& text);

// "20240501T134500Z".
QString icsInstant(const QDateTime& instant);
