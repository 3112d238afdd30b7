#include "widgets/kit/work_indicator.h"

#include "widgets/kit/app_theme.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCardWidth = 360;
constexpr int kMargin = 12;
// Below the pages' app bars.
constexpr int kTopOffset = 72;
constexpr int kRefreshMs = 100;
constexpr int kSteps = 1000;
constexpr QRgb kScrim = 0x52000000;

} // namespace

WorkIndicator::WorkIndicator(QWidget* host)
    : OverlayWidget(host)
    , m_card(new QFrame(this))
    , m_text(new QLabel(m_card))
    , m_bar(new QProgressBar(m_card))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("workIndicator"));
    m_card->setObjectName(QStringLiteral("workIndicatorCard"));
    m_text->setObjectName(QStringLiteral("workIndicatorText"));
    m_bar->setObjectName(QStringLiteral("workIndicatorProgress"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    // The snack bar's colours: the app's style sheet decides the colours of labels.
    m_card->setStyleSheet(
        QStringLiteral("QFrame#workIndicatorCard { background: %1; border-radius: 4px; }"
                       "QLabel#workIndicatorText { color: %2; }")
            .arg(QColor(AppColors::inverseSurface).name(), QColor(AppColors::onInverseSurface).name()));
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    setFocusPolicy(Qt::StrongFocus);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &WorkIndicator::refresh);
    hide();
}

std::function<void()> WorkIndicator::show(const LongWorkDisplay::Work& work)
{
    const int id = m_nextId++;
    m_works.push_back({id, work});
    refresh();
    relayout();
    QWidget::show();
    raise();
    if (blocks())
        setFocus();
    m_timer->start();
    return [self = QPointer<WorkIndicator>(this), id] {
        if (self)
            self->end(id);
    };
}

QString WorkIndicator::text() const
{
    return isShowing() ? m_text->text() : QString();
}

void WorkIndicator::end(int id)
{
    std::erase_if(m_works, [id](const Shown& shown) { return shown.id == id; });
    if (m_works.empty()) {
        m_timer->stop();
        hide();
        return;
    }
    refresh();
    relayout();
}

bool WorkIndicator::blocks() const
{
    for (const Shown& shown : m_works) {
        if (shown.work.blocksInput)
            return true;
    }
    return false;
}

void WorkIndicator::refresh()
{
    if (m_works.empty())
        return;
    const LongWorkDisplay::Work& work = m_works.back().work;
    m_text->setText(work.text);
    const qint64 total = work.progress ? work.progress->total() : 0;
    if (total <= 0) {
        m_bar->setRange(0, 0); // busy until the size is known
        return;
    }
    m_bar->setRange(0, kSteps);
    m_bar->setValue(int(std::clamp<qint64>(work.progress->done() * kSteps / total, 0, kSteps)));
}

void WorkIndicator::placeInHost(const QSize& hostSize)
{
    const int width = qMin(kCardWidth, qMax(0, hostSize.width() - 2 * kMargin));
    const int height = m_card->layout()->heightForWidth(width) > 0 ? m_card->layout()->heightForWidth(width)
                                                                   : m_card->sizeHint().height();
    const QRect card((hostSize.width() - width) / 2, qMin(kTopOffset, qMax(0, hostSize.height() - height)), width,
                     height);
    if (blocks()) {
        setGeometry(0, 0, hostSize.width(), hostSize.height());
        m_card->setGeometry(card.translated(0, (hostSize.height() - height) / 2 - card.y()));
    } else {
        setGeometry(card);
        m_card->setGeometry(0, 0, width, height);
    }
}

void WorkIndicator::paintEvent(QPaintEvent*)
{
    if (!blocks())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kScrim));
}

void WorkIndicator::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // nothing below takes input meanwhile
}

void WorkIndicator::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void WorkIndicator::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}
