#include "widgets/kit/button_spinner.h"

#include "widgets/kit/app_theme.h"

#include <QAbstractButton>
#include <QPainter>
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
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
    m_timer->start();
}

void ButtonSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(AppColors::primary), kStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF circle = QRectF(rect()).adjusted(kStroke / 2.0, kStroke / 2.0, -kStroke / 2.0, -kStroke / 2.0);
    painter.drawArc(circle, -m_angle * 16, 270 * 16);
}

void ButtonSpinner::setBusy(QAbstractButton* button, bool busy)
{
    auto* spinner = button->findChild<ButtonSpinner*>(QLatin1String(kSpinnerName), Qt::FindDirectChildrenOnly);
    if (busy == (spinner != nullptr))
        return;
    if (busy) {
        button->setMinimumWidth(button->width());
        button->setProperty(kSavedText, button->text());
        button->setProperty(kSavedIcon, button->icon());
        button->setText(QString());
        button->setIcon(QIcon());
        spinner = new ButtonSpinner(button);
        spinner->move((button->width() - kSize) / 2, (button->height() - kSize) / 2);
        spinner->show();
    } else {
        delete spinner;
        button->setText(button->property(kSavedText).toString());
        button->setIcon(button->property(kSavedIcon).value<QIcon>());
        button->setMinimumWidth(0);
    }
}

bool ButtonSpinner::isBusy(const QAbstractButton* button)
{
    return button->findChild<ButtonSpinner*>(QLatin1String(kSpinnerName), Qt::FindDirectChildrenOnly) != nullptr;
}
