/*
 * Shows short messages one at a time in a bar centred over the host's bottom edge. show queues a
 * message while another is visible, and replace shows its message at once, leaving the queue as it
 * is. A single-shot timer ends each message through hideCurrent, which hides the bar and displays
 * the next queued message in arrival order. display sets the bar's text and colours, raises it and
 * emits shown, and every hide emits hidden. Calls return early when m_bar is null.
 */
#include "widgets/kit/snack_bar_host.h"

#include "widgets/kit/app_theme.h"
#include "widgets/kit/overlay_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kMinWidth = 344;
constexpr int kMaxWidth = 672;
constexpr int kMargin = 12;
constexpr int kPaddingH = 16;
constexpr int kPaddingV = 14;

} // namespace

// The bar itself: a rounded rectangle at the bottom centre of the host.
class SnackBar : public OverlayWidget {
public:
    explicit SnackBar(QWidget* host)
        : OverlayWidget(host)
        , m_label(new QLabel(this))
    {
        setObjectName(QStringLiteral("snackBar"));
        m_label->setObjectName(QStringLiteral("snackBarText"));
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(kPaddingH, kPaddingV, kPaddingH, kPaddingV);
        layout->addWidget(m_label);
        hide();
    }

    void setMessage(const QString& text, bool isError)
    {
        // Errors take the error background; other messages use the inverse-surface colour pair.
        m_background = QColor(isError ? AppColors::errorSnackBar : AppColors::inverseSurface);
        QPalette p = m_label->palette();
        p.setColor(QPalette::WindowText, QColor(isError ? 0xFFFFFFFF : AppColors::onInverseSurface));
        m_label->setPalette(p);
        m_label->setText(text);
        // Re-placing before the repaint fits the bar's geometry to the new text.
        relayout();
        update();
    }

    QString text() const { return m_label->text(); }
    QColor background() const { return m_background; }

protected:
    void placeInHost(const QSize& hostSize) override
    {
        const int available = qMax(0, hostSize.width() - 2 * kMargin);
        const int textWidth = m_label->fontMetrics().horizontalAdvance(m_label->text()) + 2 * kPaddingH + 2;
        // The width is the text's advance plus padding, held to 344..672 and never wider than the
        // host minus its 12-pixel margins. For a 500-wide host, 476 is available, and a 300-pixel
        // text gives 300 + 32 + 2 = 334, raised to 344.
        const int width = qMin(available, qBound(kMinWidth, textWidth, kMaxWidth));
        const int labelHeight = m_label->heightForWidth(width - 2 * kPaddingH);
        // The height is at least one line plus 14 pixels above and below, and the bar sits 12
        // pixels above the host's bottom edge, centred across it.
        const int height = qMax(labelHeight, m_label->fontMetrics().height()) + 2 * kPaddingV;
        setGeometry((hostSize.width() - width) / 2, hostSize.height() - height - kMargin, width, height);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_background);
        painter.drawRoundedRect(rect(), 4, 4);
    }

private:
    QLabel* m_label;
    QColor m_background;
};

SnackBarHost::SnackBarHost(QWidget* host)
    : QObject(host)
    , m_bar(new SnackBar(host))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnackBarHost::hideCurrent);
}

SnackBarHost::~SnackBarHost() = default;

void SnackBarHost::show(const QString& text, bool isError, int durationMs)
{
    if (!m_bar)
        return;
    // A message that arrives during another one waits, and its duration starts only when it is
    // displayed.
    if (isShowing()) {
        m_waiting.push_back(Message{text, isError, durationMs});
        return;
    }
    display(Message{text, isError, durationMs});
}

void SnackBarHost::replace(const QString& text, bool isError, int durationMs)
{
    if (!m_bar)
        return;
    if (isShowing()) {
        // The replaced message emits hidden before the new one's shown, as at a normal end;
        // display restarts the timer, so its remaining time is dropped.
        m_bar->hide();
        emit hidden();
    }
    display(Message{text, isError, durationMs});
}

void SnackBarHost::hideCurrent()
{
    // A direct call cancels the pending timeout, and when the bar is already hidden the call does
    // nothing more.
    m_timer->stop();
    if (!m_bar || m_bar->isHidden())
        return;
    m_bar->hide();
    emit hidden();
    if (!m_waiting.empty()) {
        // Queued messages come out in the order they arrived.
        const Message next = std::move(m_waiting.front());
        m_waiting.pop_front();
        display(next);
    }
}

void SnackBarHost::display(const Message& message)
{
    m_isError = message.isError;
    m_bar->setMessage(message.text, message.isError);
    m_bar->show();
    m_bar->raise();
    // start restarts a running timer, so each message gets its full duration.
    m_timer->start(message.durationMs);
    emit shown(message.text, message.isError);
}

bool SnackBarHost::isShowing() const
{
    return m_bar && !m_bar->isHidden();
}

QString SnackBarHost::currentText() const
{
    // Empty while nothing is shown, even though the label keeps the last text.
    return isShowing() ? m_bar->text() : QString();
}

QWidget* SnackBarHost::bar() const
{
    return m_bar;
}
