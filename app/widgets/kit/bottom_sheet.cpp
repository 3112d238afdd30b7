#include "widgets/kit/bottom_sheet.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kCornerRadius = 16;
constexpr int kTopPadding = 16;
constexpr int kAnimationMs = 250;

} // namespace

BottomSheet::BottomSheet(QWidget* host)
    : ModalOverlay(host, kAnimationMs)
    , m_scroll(new QScrollArea(panel()))
{
    setObjectName(QStringLiteral("bottomSheet"));
    panel()->setObjectName(QStringLiteral("bottomSheetPanel"));
    // The rounded panel is painted by the sheet itself.
    panel()->setAutoFillBackground(false);
    m_scroll->setObjectName(QStringLiteral("bottomSheetScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, kTopPadding, 0, 0);
    layout->addWidget(m_scroll);
    relayout();
}

void BottomSheet::setContent(QWidget* content)
{
    if (m_content) {
        m_content->removeEventFilter(this);
        delete m_scroll->takeWidget();
    }
    m_content = content;
    content->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    content->installEventFilter(this);
    relayout();
}

void BottomSheet::setMaxHeightFraction(qreal fraction)
{
    m_maxHeightFraction = fraction;
    relayout();
}

void BottomSheet::setMaxWidth(int width)
{
    m_maxWidth = width;
    relayout();
}

BottomSheet* BottomSheet::containing(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<BottomSheet*>(const_cast<QWidget*>(w)))
            return sheet;
    }
    return nullptr;
}

int BottomSheet::contentHeightFor(int width) const
{
    if (!m_content)
        return 0;
    const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(width)
                                                 : m_content->sizeHint().height();
    return qMax(h, m_content->minimumSizeHint().height());
}

void BottomSheet::placePanel(const QSize& hostSize, qreal progress)
{
    const int width = qMin(hostSize.width(), m_maxWidth);
    const int maxHeight = int(hostSize.height() * m_maxHeightFraction);
    const int height = qMin(maxHeight, contentHeightFor(width) + kTopPadding);
    const int x = (hostSize.width() - width) / 2;
    const int y = hostSize.height() - int(height * progress);
    panel()->setGeometry(x, y, width, height);
}

void BottomSheet::paintEvent(QPaintEvent* event)
{
    ModalOverlay::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = panel()->geometry();
    QPainterPath path;
    // Rounded top corners only: extend the rounded rect below the panel's bottom edge.
    path.addRoundedRect(r.adjusted(0, 0, 0, kCornerRadius), kCornerRadius, kCornerRadius);
    painter.setClipRect(r);
    painter.fillPath(path, palette().color(QPalette::Window));
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        relayout();
    return ModalOverlay::eventFilter(watched, event);
}
