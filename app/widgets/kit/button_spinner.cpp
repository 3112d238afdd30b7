/*
 * Draws a partial circle in the primary colour that a 40 ms timer turns by 12 degrees each step.
 * The static helpers attach a spinner to a button as a direct child found by object name, so the
 * spinner's presence is itself the busy state. setBusy shows the spinner over the button after
 * saving and clearing its text and icon, which are stored as dynamic properties. setIconBusy keeps
 * the spinner hidden and paints each turn into the button's icon instead. Deleting the spinner
 * stops its timer and redraws, and the saved values are then restored.
 */
#include "widgets/kit/button_spinner.h"

#include "widgets/kit/app_theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace {

constexpr int kStroke = 2;
constexpr int kStepMs = 40;
constexpr int kStepDegrees = 12;
const char* const kSpinnerName = "buttonSpinner";
const char* const kSavedText = "spinnerSavedText";
const char* const kSavedIcon = "spinnerSavedIcon";

} // namespace

ButtonSpinner::ButtonSpinner(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QLatin1String(kSpinnerName));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // At 12 degrees every 40 ms, one turn is 30 steps, or 1.2 seconds.
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
    m_timer->start();
}

void ButtonSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintArc(painter, rect());
}

void ButtonSpinner::paintArc(QPainter& painter, const QRectF& rect) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(AppColors::primary), kStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF square(rect.center() - QPointF(kSize / 2.0, kSize / 2.0), QSizeF(kSize, kSize));
    // The rectangle is inset by half the stroke so that the pen's width stays inside the
    // rectangle.
    const QRectF circle = square.adjusted(kStroke / 2.0, kStroke / 2.0, -kStroke / 2.0, -kStroke / 2.0);
    // Qt counts arc angles in sixteenths of a degree, with positive values running
    // counter-clockwise. Negating the angle therefore moves the 270-degree arc clockwise as
    // m_angle grows.
    painter.drawArc(circle, -m_angle * 16, 270 * 16);
}

void ButtonSpinner::setBusy(QAbstractButton* button, bool busy)
{
    auto* spinner = button->findChild<ButtonSpinner*>(QLatin1String(kSpinnerName), Qt::FindDirectChildrenOnly);
    // If the button is already in the requested state, the call does nothing, so repeated calls
    // are harmless.
    if (busy == (spinner != nullptr))
        return;
    if (busy) {
        // Without this minimum width, clearing the text would let the button shrink to the
        // spinner's size.
        button->setMinimumWidth(button->width());
        button->setProperty(kSavedText, button->text());
        button->setProperty(kSavedIcon, button->icon());
        button->setText(QString());
        button->setIcon(QIcon());
        spinner = new ButtonSpinner(button);
        // The spinner is centred once, using the button's size at this moment.
        spinner->move((button->width() - kSize) / 2, (button->height() - kSize) / 2);
        spinner->show();
    } else {
        // Deleting the spinner also deletes its timer, which is a child of the spinner.
        delete spinner;
        button->setText(button->property(kSavedText).toString());
        button->setIcon(button->property(kSavedIcon).value<QIcon>());
        button->setMinimumWidth(0);
    }
}

void ButtonSpinner::setIconBusy(QAbstractButton* button, bool busy)
{
    auto* spinner = button->findChild<ButtonSpinner*>(QLatin1String(kSpinnerName), Qt::FindDirectChildrenOnly);
    if (busy == (spinner != nullptr))
        return;
    if (!busy) {
        delete spinner;
        button->setIcon(button->property(kSavedIcon).value<QIcon>());
        return;
    }
    button->setProperty(kSavedIcon, button->icon());
    // Not shown itself: each turn is drawn into the button's icon, where the style puts icons.
    spinner = new ButtonSpinner(button);
    spinner->hide();
    const auto drawTurn = [button, spinner] {
        const QSize size = button->iconSize();
        const qreal ratio = button->devicePixelRatioF();
        QPixmap frame(size * ratio);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        spinner->paintArc(painter, QRectF(QPointF(0, 0), QSizeF(size)));
        painter.end();
        // The button is disabled while its work runs: the spinner keeps its colour all the same.
        QIcon icon;
        icon.addPixmap(frame, QIcon::Normal);
        icon.addPixmap(frame, QIcon::Disabled);
        button->setIcon(icon);
    };
    // Because the spinner is the context object, the connection ends when the spinner is deleted.
    connect(spinner->m_timer, &QTimer::timeout, spinner, drawTurn);
    // The first frame is drawn at once rather than after the first 40 ms tick.
    drawTurn();
}

bool ButtonSpinner::isBusy(const QAbstractButton* button)
{
    return button->findChild<ButtonSpinner*>(QLatin1String(kSpinnerName), Qt::FindDirectChildrenOnly) != nullptr;
}
