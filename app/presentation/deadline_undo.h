#pragma once

// A deadline change that the save's series question cancels goes back whole: the deadline, what the
// change did to the all-day flag, the alarms and the rule's anchor, and the form's changed state. Put
// back half, the form would show a rule anchored to a deadline it no longer has, and a later save would
// write the cancelled all-day flag and alarms.

#include "domain/duration.h"
#include "presentation/task_editor_data.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class DeadlineUndo {
public:
    // Right before the form picks or clears a deadline; hasChanges: the form's changed state then.
    void beforeChange(const TaskEditorData& data, bool hasChanges);
    // Right after it.
    void afterChange(const TaskEditorData& data);
    // Any other change of the form (the title, the note, an alarm set by hand...).
    void otherChange();

    // Sets the deadline to deadlineUtc (the stored one) and puts back the all-day flag, the alarms and
    // the rule as they were before the first deadline change, each unless it was changed by hand after
    // the latest one. Returns the form's changed state: as it was before the first deadline change, or
    // changed when other changes followed it. Without a deadline change only the deadline is set and
    // hasChanges is returned as it is.
    bool undo(TaskEditorData& data, std::optional<QDateTime> deadlineUtc, bool hasChanges);

private:
    struct Fields {
        bool isAllDay = false;
        QList<OptionalDuration> alertOffsets;
        std::optional<QString> recurrenceJson;
    };
    static Fields fieldsOf(const TaskEditorData& data);

    // Before the first deadline change since the form opened or was last put back.
    std::optional<Fields> m_before;
    bool m_changedBefore = false;
    // As the latest deadline change left them.
    Fields m_after;
    bool m_otherChangeSince = false;
};
