#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The lists ticked in a choice of lists, all of them at first, and its three-state "Select all / none".
class ExportListChoice {
public:
    enum class AllState { checked, unchecked, mixed };

    explicit ExportListChoice(const QStringList& allIds);

    // Ticked when every list is chosen (also when there are none), empty when none is, mixed otherwise.
    AllState allState() const;
    // A tap on "Select all / none": from ticked nothing is chosen, otherwise everything.
    void tapAll();
    void setChosen(const QString& id, bool chosen);
    bool isChosen(const QString& id) const { return m_chosen.contains(id); }
    // At least one list is chosen.
    bool canAccept() const { return !m_chosen.isEmpty(); }
    QSet<QString> chosen() const { return m_chosen; }

private:
    QSet<QString> m_all;
    QSet<QString> m_chosen;
};
