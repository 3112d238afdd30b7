#pragma once

#include "domain/rows.h"
#include "operations/series_edits.h"

#include <QString>

#include <optional>

class StoreCore;

// What the save of an edited stored item writes, once the user has answered its questions. A plain
// value: deciding it reads no store, and applying it asks nothing.
struct StoredItemSavePlan {
    enum class Write {
        nothing,
        // `row` replaces the stored row.
        wholeRow,
        // A new repeat series from `row`, `ruleText` and `timeZoneName`; the item's own row is tombstoned.
        newSeries,
        // `row` stored on its own, out of `stored`'s series, whose deadline day the series excepts. A
        // member without a deadline has no day to except: it is still taken out, edits and all.
        detach,
        // `row` becomes the template of its whole series (see applySeriesEdit).
        wholeSeries,
    };

    Write write = Write::nothing;
    // The row the editor opened (a stored row, or the substitute row of a generated occurrence).
    Task stored;
    // The edited item under the same id.
    Task row;
    std::optional<QString> ruleText;
    QString timeZoneName;
    // Only after the "List deleted" question, where the user chose to keep the item: stored even if it
    // was deleted along with its list.
    IfDeleted ifDeleted = IfDeleted::skip;

    bool operator==(const StoredItemSavePlan&) const = default;
};

// Applies the plan in one transaction that reads the item (and its series) again first: an item or
// series deleted meanwhile is not brought back (`gone`, nothing written). `skipped` when there was
// nothing to write. Throws what the series edits throw (an unreadable rule), having written nothing.
// Does not cull: after a written detach the caller starts startCullingSeriess.
SeriesEditResult applyStoredItemSavePlan(StoreCore& core, const StoredItemSavePlan& plan);
