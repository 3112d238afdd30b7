/*
 * Draws the list-type icons and builds the picker dialog, whose rows are flat push buttons stacked
 * in a bounded scroll area. Each addChoice call appends one row and names it from m_count. Each
 * row closes the dialog through done() with the result it was given, so the caller maps that
 * result back to its list. The scroll area gets 7 × 48 = 336 and 2 × 48 = 96 pixels as its bounds.
 */
#include "widgets/move_list_picker.h"

#include "widgets/kit/app_theme.h"
#include "widgets/kit/bounded_scroll_area.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/main_app_bar.h"

#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The height of each row; it also sets the scroll area's bounds.
constexpr int kRowHeight = 48;
constexpr int kMaxRowsShown = 7;
// Titles wider than this many pixels are cut short with an ellipsis.
constexpr int kMaxTitleWidth = 360;

// Paths on a 24 x 24 grid.
QPainterPath stickyNotePath()
{
    // A square whose bottom-right corner is cut off, then the folded corner drawn from (20,14) to
    // (14,20).
    QPainterPath p;
    p.moveTo(4, 4);
    p.lineTo(20, 4);
    p.lineTo(20, 14);
    p.lineTo(14, 20);
    p.lineTo(4, 20);
    p.closeSubpath();
    p.moveTo(20, 14);
    p.lineTo(14, 14);
    p.lineTo(14, 20);
    return p;
}

QPainterPath bulletedListPath()
{
    QPainterPath p;
    // Three rows at y 6, 12 and 18, each a dot at x 4.5 and a line from x 9 to 21.
    for (int y : {6, 12, 18}) {
        p.addEllipse(QPointF(4.5, y), 1.2, 1.2);
        p.moveTo(9, y);
        p.lineTo(21, y);
    }
    return p;
}

} // namespace

QIcon moveListTypeIcon(const ListKind& listType)
{
    const QColor colour(AppColors::onSurfaceVariant);
    // Memo and bucket get drawn line icons; every other type falls through to the checklist.
    if (listType == ListKind::Memo)
        return lineIcon(stickyNotePath(), colour);
    if (listType == ListKind::Bucket)
        return lineIcon(bulletedListPath(), colour);
    return homeIcon(HomeIcon::Checklist);
}

MoveListPicker::MoveListPicker(const QString& title, QWidget* parent)
    : AppDialog(title, parent)
{
    setObjectName(QStringLiteral("moveListPicker"));
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // Bounds of 336 and 96 pixels, that is seven rows and two rows of 48.
    auto* area = new BoundedScrollArea(rows, kMaxRowsShown * kRowHeight, 2 * kRowHeight);
    area->setObjectName(QStringLiteral("moveListChoices"));
    addBodyWidget(area);
}

QPushButton* MoveListPicker::addChoice(const QString& listTitle, const std::optional<ListKind>& listType, int result)
{
    // With no type given, the row shows no icon.
    auto* row = new QPushButton(listType ? moveListTypeIcon(*listType) : QIcon(), QString());
    // A button shows its text as it is, except '&', which is doubled to show; a long title is cut short.
    const QString shown = row->fontMetrics().elidedText(listTitle, Qt::ElideRight, kMaxTitleWidth);
    // The ampersands are doubled after eliding, so the width is measured on the title as shown. "A
    // & B" shows as "A & B" instead of underlining B as a shortcut.
    row->setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The full title shows as a tooltip only when it was cut.
    if (shown != listTitle)
        row->setToolTip(listTitle);
    // Post-increment: the first row is named "moveListChoice0", and m_count then counts the rows.
    row->setObjectName(QStringLiteral("moveListChoice%1").arg(m_count++));
    row->setFlat(true);
    // Enter on a focused row picks it.
    row->setAutoDefault(true);
    row->setIconSize(QSize(24, 24));
    row->setMinimumHeight(kRowHeight);
    row->setCursor(Qt::PointingHandCursor);
    // The row's own height, also in the sheet: the app's style sheet gives buttons a smaller one. A
    // focused row shows the kit's ring.
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0px 10px; color: %1;"
                                      " border: 2px solid transparent; border-radius: 8px; min-height: %3px; }"
                                      "QPushButton:hover { background: %2; }"
                                      "QPushButton:focus { border-color: %4; }")
                           .arg(QColor(AppColors::onSurface).name(), QColor(AppColors::surfaceContainerHigh).name(),
                                QString::number(kRowHeight - 4), QColor(AppColors::primary).name()));
    // The result is captured by value, so each row closes the dialog with its own number.
    connect(row, &QPushButton::clicked, this, [this, result] { done(result); });
    m_rows->addWidget(row);
    return row;
}
