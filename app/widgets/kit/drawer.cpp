/*
 * Builds a full-height side panel that slides in from the left or right of the host. The side
 * comes from Start or End together with the layout direction. The width is fixed, or fitted to the
 * content up to a maximum. placePanel moves the panel out from its edge in proportion to progress.
 * A RowArrowKeys helper handles arrow keys over the panel, and it is switched on and off as the
 * drawer opens and closes.
 */
#include "widgets/kit/drawer.h"

#include "widgets/kit/row_arrow_keys.h"
#include "widgets/kit/widget_lookup.h"

#include <QFrame>
#include <QVBoxLayout>

namespace {

constexpr int kCornerRadius = 16;
constexpr int kAnimationMs = 250;

} // namespace

Drawer::Drawer(QWidget* host, Side side)
    : ModalOverlay(host, kAnimationMs)
    , m_side(side)
{
    setObjectName(side == Side::Start ? QStringLiteral("startDrawer") : QStringLiteral("endDrawer"));
    panel()->setObjectName(QStringLiteral("drawerPanel"));
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* arrows = new RowArrowKeys(panel(), this);
    // The arrow keys are active only while the drawer is open.
    connect(this, &ModalOverlay::openChanged, arrows, &RowArrowKeys::setActive);
    relayout();
}

void Drawer::setContent(QWidget* content)
{
    // Any earlier content is deleted before the new content is added to the panel's layout.
    delete m_content;
    m_content = content;
    panel()->layout()->addWidget(content);
    relayout();
}

void Drawer::setFitContentWidth(int maxWidth)
{
    m_width = maxWidth;
    m_fitContent = true;
    relayout();
}

int Drawer::drawerWidth() const
{
    // The width is the larger of the content's preferred and minimum widths, capped at the
    // maximum. For example, preferred 250, minimum 200 and maximum 304 give 250.
    if (m_fitContent && m_content)
        return qMin(m_width, qMax(m_content->sizeHint().width(), m_content->minimumSizeHint().width()));
    return m_width;
}

Drawer* Drawer::containing(const QWidget* widget)
{
    return enclosingWidget<Drawer>(widget);
}

bool Drawer::isLeft() const
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Start lies on the left in left-to-right layouts, and End lies on the left in right-to-left
    // layouts.
    return (m_side == Side::Start) != rtl;
}

void Drawer::placePanel(const QSize& hostSize, qreal progress)
{
    const int width = qMin(drawerWidth(), hostSize.width());
    const int shown = int(width * progress);
    // For example, with width 300 and progress 0.5, shown is 150. A left drawer then sits at x =
    // -150, and a right drawer in a host 1000 wide sits at x = 850.
    const int x = isLeft() ? shown - width : hostSize.width() - shown;
    panel()->setGeometry(x, 0, width, hostSize.height());
}

QMarginsF Drawer::panelShapeOverhang() const
{
    // Rounded on the side that faces the page only.
    return isLeft() ? QMarginsF(kCornerRadius, 0, 0, 0) : QMarginsF(0, 0, kCornerRadius, 0);
}
