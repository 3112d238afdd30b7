#pragma once

#include "domain/kinds.h"

#include <QString>

#include <optional>
#include <stdexcept>

struct Task;

// A series template text that is not a JSON object, or a key of the wrong type.
class SeriesTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The field values every generated occurrence of a repeat series inherits; stored as JSON in the
// series' templateJson (the empty text means "no template").
struct SeriesTemplate {
    QString listId;
    ItemKind type = ItemKind::Appointment;
    QString title;
    QString note;
    qint64 importance = 0;
    bool titleBold = false;
    qint64 timeToComplete = 0; // seconds
    bool isAllDay = false;
    std::optional<QString> alertOffsets;

    // Compact JSON with the keys "listId", "type", "title", "note", "importance", "titleBold",
    // "timeToComplete", "isAllDay", "alertOffsets" in that order; "alertOffsets" is always written.
    QString encode() const;
    // A missing or null key takes its default; numbers are truncated to integers. Throws
    // SeriesTemplateError when the text is not a JSON object or a key has the wrong type.
    static SeriesTemplate decode(const QString& text);

    bool operator==(const SeriesTemplate&) const = default;
};

// The template of a stored item: its list, type, texts, numbers and flags; the alert offsets text as is.
SeriesTemplate seriesTemplateFromTask(const Task& task);
