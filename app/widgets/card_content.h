#pragma once

#include "domain/occurrence.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the item cards show, worked out from the entry and the clock without any widget.

namespace CardColors {
constexpr QRgb red = 0xFFDA1C3F;
constexpr QRgb grey = 0xFF9E9E9E; // grey, and grey shade 500
constexpr QRgb greyShade600 = 0xFF757575; // what is done
constexpr QRgb greyShade400 = 0xFFBDBDBD; // a bell whose alarms have all passed
constexpr QRgb teal = 0xFF009688;
constexpr QRgb green = 0xFF4CAF50;
constexpr QRgb lightGreen = 0xFF8BC34A;
constexpr QRgb lightBlue100 = 0xFFB3E5FC;
constexpr QRgb lightBlue = 0xFF03A9F4;
constexpr QRgb amber = 0xFFFFC107;
constexpr QRgb orange = 0xFFFF9800;
constexpr QRgb deepOrange = 0xFFFF5722;
constexpr QRgb blue = 0xFF2196F3;
constexpr QRgb paneDelete = 0xFFE53935;
constexpr QRgb paneComplete = 0xFF43A047;
constexpr QRgb paneRealive = 0xFF1E88E5;
constexpr QRgb divider = 0xFFE0E0E0;
} // namespace CardColors

// The colour of a to-do card by urgency level (-10 .. 10).
QColor urgencyColour(int level);
// How long one swell of a started item's icon takes, by urgency level; never zero.
int throbPeriodMs(int level);
// The bucket icon's colour by importance.
QColor bucketColour(qint64 importance, bool done);

// The to-do card's subtitle: how the deadline relates to the day of the header the card stands under
// ("Start 15:00 to complete by 17:00.", "All day.", "Complete by 09:00 tomorrow."); "" without a deadline.
QString todoSubtitle(const Occurrence& entry, const std::optional<QDateTime>& headerDay);

// "  [preview]" of a note that is not blank; "" otherwise.
QString noteSuffix(const QString& note);

struct TodoCardContent {
    QString title; // the title, or "(Untitled task)" / "(Untitled appointment)"
    QString noteSuffix;
    // The subtitle and, in admin mode, the deadline, time to complete and alerts; joined by line breaks.
    QStringList lines;
    QString ruleLine; // a series member's rule; "" when none is known
    QString adminSeriesLine; // admin mode, series members
    bool tall = false;
    int iconSize = 28;
    QColor colour;
    QString iconAsset; // resource path
    bool throbbing = false;
    int throbPeriodMs = 800;
    bool hasBell = false;
    QColor bellColour;
};

// Everything a to-do card shows. ruleText: the series' rule text ("" when unknown or none); adminSeriesText:
// for a stored member in admin mode, its rule with exclusions ("" when none).
TodoCardContent todoCardContent(const Occurrence& entry, const std::optional<QDateTime>& headerDay, bool done,
                                bool adminMode, const QString& ruleText, const QString& adminSeriesText);

struct PlainCardContent {
    QString title;
    QString noteSuffix;
    bool bold = false;
    QColor iconColour; // bucket only
    QString completedLine; // done bucket items: "Completed: Mon January 6 at 09:05"
};

PlainCardContent bucketCardContent(const Occurrence& entry, bool done);
PlainCardContent memoCardContent(const Occurrence& entry);
