/*
 * Builds a collapsible side column from two alternating children: a shown part with header,
 * scrolling content and a drag divider, and a narrow hidden strip with a show button. Only one of
 * the two is visible at a time, and updateWidth sets the panel's fixed width from the stored width
 * and visibility. The divider feeds each mouse move to dragBy, which clamps the width, and reports
 * the final width on release. The hide and show buttons switch the panel themselves, then emit
 * visibilityToggled for the owner to remember.
 */
#include "widgets/kit/side_panel.h"

#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/kit/row_arrow_keys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// The drag strip on the panel's end edge.
class PanelDivider : public QWidget {
public:
    explicit PanelDivider(SidePanel* panel)
        : QWidget(panel)
        , m_panel(panel)
    {
        setObjectName(QStringLiteral("sidePanelDivider"));
        setFixedWidth(SidePanel::kDividerWidth);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(AppColors::surfaceContainer));
        // A 1-pixel line in the middle of the strip; at the 6-pixel width it sits at x 3.
        painter.fillRect(QRect(width() / 2, 0, 1, height()), QColor(AppColors::outlineVariant));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Only the left button starts a drag, and the release handler checks the same button, so
        // no other button ends one.
        if (event->button() != Qt::LeftButton)
            return;
        m_dragging = true;
        // Global coordinates keep the reference point steady while the divider itself moves as the
        // panel widens.
        m_lastX = event->globalPosition().x();
    }

    // In a right-to-left layout the movement is negated before dragBy, so moving the mouse left by
    // 10 widens the panel by 10.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragging)
            return;
        const qreal x = event->globalPosition().x();
        // Sub-pixel moves accumulate, because m_lastX only advances by the whole pixels applied:
        // moves of 0.4 and then 0.8 from the start give dx 0, then 1.
        const int dx = qRound(x - m_lastX);
        if (dx == 0)
            return;
        m_lastX += dx;
        // Each movement is added and clamped on its own, so dragging back from a clamped edge moves at once.
        m_panel->dragBy(layoutDirection() == Qt::RightToLeft ? -dx : dx);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_dragging || event->button() != Qt::LeftButton)
            return;
        m_dragging = false;
        // The owner learns the width only when the drag ends, already clamped by setPanelWidth.
        emit m_panel->widthDragFinished(m_panel->panelWidth());
    }

private:
    SidePanel* m_panel;
    bool m_dragging = false;
    qreal m_lastX = 0;
};

namespace {

QToolButton* toggleButton(KitIcon icon, const QString& tooltip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(kitIcon(icon));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

SidePanel::SidePanel(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_shown(new QWidget(this))
    , m_hidden(new QWidget(this))
    , m_scroll(new QScrollArea(m_shown))
{
    setObjectName(QStringLiteral("sidePanel"));
    // Tooltips are Hide or Show followed by the lower-cased title: a title of Filters gives Hide
    // filters.
    const QString lower = title.toLower();

    auto* titleLabel = new QLabel(title, m_shown);
    titleLabel->setObjectName(QStringLiteral("sidePanelTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    auto* hideButton = toggleButton(KitIcon::ChevronStart, QStringLiteral("Hide ") + lower,
                                    QStringLiteral("sidePanelHideButton"), m_shown);
    // The panel switches first and emits afterwards, so a listener reads the new state.
    connect(hideButton, &QToolButton::clicked, this, [this] {
        setPanelVisible(false);
        emit visibilityToggled(false);
    });
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 4, 4, 4);
    header->addWidget(titleLabel, 1);
    header->addWidget(hideButton);

    // Up and Down go from row to row of the content, as in a drawer.
    (new RowArrowKeys(m_scroll, this))->setActive(true);
    m_scroll->setObjectName(QStringLiteral("sidePanelScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the content takes the viewport's width; with the horizontal bar off, the
    // content only scrolls vertically.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(m_scroll, 1);
    auto* shownLayout = new QHBoxLayout(m_shown);
    shownLayout->setContentsMargins(0, 0, 0, 0);
    shownLayout->setSpacing(0);
    shownLayout->addLayout(column, 1);
    // The layout reparents the divider to m_shown, so it hides along with the shown part.
    shownLayout->addWidget(new PanelDivider(this));

    auto* showButton = toggleButton(KitIcon::ChevronEnd, QStringLiteral("Show ") + lower,
                                    QStringLiteral("sidePanelShowButton"), m_hidden);
    connect(showButton, &QToolButton::clicked, this, [this] {
        setPanelVisible(true);
        emit visibilityToggled(true);
    });
    auto* hiddenLayout = new QVBoxLayout(m_hidden);
    hiddenLayout->setContentsMargins(2, 4, 2, 4);
    hiddenLayout->addWidget(showButton, 0, Qt::AlignHCenter);
    hiddenLayout->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_shown);
    layout->addWidget(m_hidden);
    // The panel starts shown, matching m_visible's default of true.
    m_hidden->hide();
    // Fixes the initial width at 240 + 6 = 246 pixels.
    updateWidth();
}

void SidePanel::setContent(QWidget* content)
{
    // takeWidget hands back the old content, which is deleted here so that the panel owns only the
    // current one; with no content it returns null, which delete ignores.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
}

QWidget* SidePanel::content() const
{
    return m_scroll->widget();
}

void SidePanel::setPanelWidth(int width)
{
    // The width stays within 180..400: a drag to 450 stores 400, and a move back of -10 then gives
    // 390 at once.
    m_width = qBound(m_minWidth, width, m_maxWidth);
    updateWidth();
}

void SidePanel::dragBy(int dx)
{
    setPanelWidth(m_width + dx);
}

void SidePanel::setPanelVisible(bool visible)
{
    // There is no early return for an unchanged state; the same visibility and width are simply
    // applied again.
    m_visible = visible;
    m_shown->setVisible(visible);
    m_hidden->setVisible(!visible);
    updateWidth();
}

void SidePanel::updateWidth()
{
    // Shown, the width includes the divider (240 gives 246); hidden, it is 32 whatever the stored
    // width, which is kept for the next show.
    setFixedWidth(m_visible ? m_width + kDividerWidth : kHiddenWidth);
}
