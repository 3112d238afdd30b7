/*
 * Lays a panel holding a frameless vertical scroll area along the bottom of the host. The panel is
 * centred and at most m_maxWidth wide, and sized from its content up to m_maxHeightFraction of the
 * host's height. placePanel runs on every relayout and animation step. The panel slides with
 * progress and remembers its tallest open height for the current host size, so it never shrinks
 * while the host keeps its size. An event filter on the content relayouts whenever the content's
 * layout asks to.
 */
#include "widgets/kit/bottom_sheet.h"

#include "widgets/kit/widget_lookup.h"

#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kTopPadding = 16;
constexpr int kAnimationMs = 250;

} // namespace

BottomSheet::BottomSheet(QWidget* host)
    : ModalOverlay(host, kAnimationMs)
    , m_scroll(new QScrollArea(panel()))
{
    setObjectName(QStringLiteral("bottomSheet"));
    panel()->setObjectName(QStringLiteral("bottomSheetPanel"));
    m_scroll->setObjectName(QStringLiteral("bottomSheetScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(panel());
    // The top padding is added back to the content's height in placePanel, so that it counts
    // toward the sheet's height.
    layout->setContentsMargins(0, kTopPadding, 0, 0);
    layout->addWidget(m_scroll);
    relayout();
}

void BottomSheet::setContent(QWidget* content)
{
    if (m_content) {
        m_content->removeEventFilter(this);
        // takeWidget hands back the old content, which is deleted here so that the sheet keeps
        // ownership of only one widget. The content passed in must not be null.
        delete m_scroll->takeWidget();
    }
    m_content = content;
    content->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    content->installEventFilter(this);
    relayout();
}

BottomSheet* BottomSheet::containing(const QWidget* widget)
{
    return enclosingWidget<BottomSheet>(widget);
}

int BottomSheet::contentHeightFor(int width) const
{
    if (!m_content)
        return 0;
    const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    return qMax(h, m_content->minimumSizeHint().height());
}

void BottomSheet::placePanel(const QSize& hostSize, qreal progress)
{
    const int width = qMin(hostSize.width(), m_maxWidth);
    const int maxHeight = int(hostSize.height() * m_maxHeightFraction);
    if (hostSize != m_keptForHost)
        m_keptHeight = 0;
    m_keptForHost = hostSize;
    // Suppose the host is 800 x 1000, so maxHeight is 900. With content of 300 plus 16 padding and
    // a kept height of 500, the height is 500. With content of 1200, the height is capped at 900
    // and the content scrolls. After the host resizes, the kept height is zeroed and the height
    // follows the content again.
    const int height = qMax(qMin(maxHeight, contentHeightFor(width) + kTopPadding), qMin(maxHeight, m_keptHeight));
    // Kept from the moment it stands fully open: until then the content is still settling.
    if (isOpen() && progress >= 1.0)
        m_keptHeight = height;
    const int x = (hostSize.width() - width) / 2;
    // At progress 0 the panel sits just below the host's bottom edge; at progress 1 its bottom
    // edge meets the host's bottom.
    const int y = hostSize.height() - int(height * progress);
    panel()->setGeometry(x, y, width, height);
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The content's layout posts LayoutRequest when its size hints change, and the sheet is then
    // placed again to its new height.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        relayout();
    return ModalOverlay::eventFilter(watched, event);
}
