/*
 * Tracks which of a fixed set of list ids are chosen for an export.
 */
#include "presentation/export_list_choice.h"

ExportListChoice::ExportListChoice(const QStringList& allIds)
    : m_all(allIds.begin(), allIds.end())
    , m_chosen(m_all)
{
}

ExportListChoice::AllState ExportListChoice::allState() const
{
    if (m_chosen.size() == m_all.size())
        return AllState::checked;
    return m_chosen.isEmpty() ? AllState::unchecked : AllState::mixed;
}

void ExportListChoice::tapAll()
{
    m_chosen = allState() == AllState::checked ? QSet<QString>() : m_all;
}

void ExportListChoice::setChosen(const QString& id, bool chosen)
{
    // Unknown ids are ignored, which keeps the chosen set a subset of all; allState relies on that
    // when it compares only the sizes.
    if (!m_all.contains(id))
        return;
    if (chosen)
        m_chosen.insert(id);
    else
        m_chosen.remove(id);
}
