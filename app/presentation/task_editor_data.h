#pragma once

#include "domain/duration.h"
#include "domain/rows.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

struct SeriesTemplate;

// A saved working copy that cannot be read: a required key missing or of the wrong type.
class TaskEditorDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The editor's working copy of one item: made from a stored row or as a new draft, changed field by
// field by the form, turned back into a row when saved, and kept as JSON while the app is paused.
struct TaskEditorData {
    QString listId;
    std::optional<QString> seriesId;
    qint64 sortOrder = 1000000000;
    ItemKind type;
    QString title;
    QString note;
    qint64 importance = 0;
    bool titleBold = false;
    qint64 timeToComplete = 0; // seconds
    std::optional<QDateTime> deadlineUtc;
    bool isAllDay = false;
    QList<OptionalDuration> alertOffsets; // a missing entry is the choice "None"
    std::optional<QDateTime> dateTimeCompleted; // carried only; the saved completion is completedUtc
    bool isDone = false;
    std::optional<QDateTime> completedUtc;
    std::optional<QString> recurrenceJson;
    std::optional<QString> recurrenceExceptionsHR;

    // Every key always written, absent values as null, date-times as ISO texts in UTC.
    nlohmann::ordered_json toJson() const;
    // Throws TaskEditorDataError when "listId", "type" or "sortOrder" is missing or mistyped, or
    // another key has the wrong type.
    static TaskEditorData fromJson(const nlohmann::ordered_json& map);

    TaskEditorData copy() const;

    static TaskEditorData fromDbTask(const Task& task);
    // A row with that id, stamped now and unsent.
    Task toDbTask(const QString& id) const;

    // The repeat as a sentence ("Every Tue at 09:00, until cancelled, starting today"); "" when there is
    // none. A rule without an anchor takes the deadline's local time. Throws RecurrenceRuleError when the
    // rule text cannot be read.
    QString ruleStrHr() const;

    bool operator==(const TaskEditorData&) const = default;
};

// The template a new series inherits from a working copy.
SeriesTemplate seriesTemplateFromEditorData(const TaskEditorData& data);
