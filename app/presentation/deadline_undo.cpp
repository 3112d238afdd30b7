/*
 * Records the form fields a deadline change may alter, so that a cancelled change can be rolled
 * back by undo.
 */
#include "presentation/deadline_undo.h"

#include <utility>

DeadlineUndo::Fields DeadlineUndo::fieldsOf(const TaskEditorData& data)
{
    return {data.isAllDay, data.alertOffsets, data.recurrenceJson};
}

void DeadlineUndo::beforeChange(const TaskEditorData& data, bool hasChanges)
{
    // Only the first change of a run is recorded, so several picks roll back past all of them.
    if (m_before)
        return;
    m_before = fieldsOf(data);
    m_changedBefore = hasChanges;
    m_otherChangeSince = false;
}

void DeadlineUndo::afterChange(const TaskEditorData& data)
{
    m_after = fieldsOf(data);
}

void DeadlineUndo::otherChange()
{
    if (m_before)
        m_otherChangeSince = true;
}

bool DeadlineUndo::undo(TaskEditorData& data, std::optional<QDateTime> deadlineUtc, bool hasChanges)
{
    data.deadlineUtc = std::move(deadlineUtc);
    if (!m_before)
        return hasChanges;
    const Fields before = *std::exchange(m_before, std::nullopt);
    // A field still equal to what the latest deadline change left was not edited by hand since, so
    // it is restored; alarms cleared by a pick and then set by hand stay as set.
    if (data.isAllDay == m_after.isAllDay)
        data.isAllDay = before.isAllDay;
    if (data.alertOffsets == m_after.alertOffsets)
        data.alertOffsets = before.alertOffsets;
    if (data.recurrenceJson == m_after.recurrenceJson)
        data.recurrenceJson = before.recurrenceJson;
    return m_changedBefore || m_otherChangeSince;
}
