#include "widgets/move_list_picker.h"

#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/main_app_bar.h"

#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 48;
constexpr int kMaxRowsShown = 7;
constexpr int kMaxTitleWidth = 360;

// Paths on a 24 x 24 grid.
QPainterPath stickyNotePath()
{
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
    for (int y : {6, 12, 18}) {
        p.addEllipse(QPointF(4.5, y), 1.2, 1.2);
        p.moveTo(9, y);
        p.lineTo(21, y);
    }
    return p;
}

// The rows' column: as high as its rows up to kMaxRowsShown of them, then it scrolls.
class ChoiceArea : public QScrollArea {
public:
    explicit ChoiceArea(QWidget* rows)
    {
        setObjectName(QStringLiteral("moveListChoices"));
        setWidget(rows);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        rows->setAutoFillBackground(false);
    }
    QSize sizeHint() const override
    {
        const QSize rows = widget()->sizeHint();
        return {rows.width(), qMin(rows.height(), kMaxRowsShown * kRowHeight)};
    }
    QSize minimumSizeHint() const override { return {200, qMin(widget()->sizeHint().height(), 2 * kRowHeight)}; }
};

} // namespace

QIcon moveListTypeIcon(const ListKind& listType)
{
    const QColor colour(AppColors::onSurfaceVariant);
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
    addBodyWidget(new ChoiceArea(rows));
}

QPushButton* MoveListPicker::addChoice(const QString& listTitle, const ListKind& listType, int result)
{
    auto* row = new QPushButton(moveListTypeIcon(listType), QString());
    // A button shows its text as it is, except '&', which is doubled to show; a long title is cut short.
    const QString shown = row->fontMetrics().elidedText(listTitle, Qt::ElideRight, kMaxTitleWidth);
    row->setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
    if (shown != listTitle)
        row->setToolTip(listTitle);
    row->setObjectName(QStringLiteral("moveListChoice%1").arg(m_count++));
    row->setFlat(true);
    // Enter on a focused row picks it.
    row->setAutoDefault(true);
    row->setIconSize(QSize(24, 24));
    row->setMinimumHeight(kRowHeight);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0px 12px; border: none; color: %1; }"
                                      "QPushButton:hover, QPushButton:focus { background: %2; border-radius: 8px; }")
                           .arg(QColor(AppColors::onSurface).name(), QColor(AppColors::surfaceContainerHigh).name()));
    connect(row, &QPushButton::clicked, this, [this, result] { done(result); });
    m_rows->addWidget(row);
    return row;
}
