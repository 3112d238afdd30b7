#pragma once

#include "domain/occurrence.h"
#include "domain/rows.h"
#include "domain/shared_row.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// The entries every series generates over the display window, each up to its next (what a list shows of
// it, and what the list counts count), kept from one update to the next: a series is expanded again only
// when its row changed, the app zone changed, or the clock reached the moment its entries change (see
// collapsedSeriesEntries). A write to an item changes no series, so it expands none.
class GeneratedSeriesEntries {
public:
    // Brought up to date with the store's series, in the store's order, at the clock's now.
    void update(const std::vector<RepeatSeries>& series);

    // collapsedOccurrencesForList over the display window, with the series' entries kept here.
    std::vector<Occurrence> collapsedListEntries(const QString& listId, const SharedRows<Task>& tasks) const;
    // How many entries the series generate, by the id of the list their template names.
    const QHash<QString, qint64>& countsByList() const { return m_counts; }
    // How many series the last update expanded.
    int expandedByLastUpdate() const { return m_expanded; }

private:
    struct Kept {
        // What the entries are made from.
        QString id;
        bool deleted = false;
        QString repeatRule;
        QString repeatExceptionsJson;
        QString templateJson;
        // When they were made, and the entries.
        qint64 madeAtMs = 0;
        CollapsedSeriesEntries made;

        bool isMadeFrom(const RepeatSeries& row) const;
    };

    std::vector<Kept> m_kept; // in the order of the series given
    QByteArray m_zone;
    QHash<QString, qint64> m_counts;
    int m_expanded = 0;
};
