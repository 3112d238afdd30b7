#include "widgets/kit/app_style.h"

#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

// A chevron pointing in the arrow's direction, centred in rect, stroked in color.
void drawChevron(QPainter* painter, const QRectF& rect, QStyle::PrimitiveElement arrow, const QColor& color)
{
    const qreal s = qMin<qreal>(8.0, qMin(rect.width(), rect.height()) * 0.6);
    const QPointF c = rect.center();
    QPainterPath path;
    switch (arrow) {
    case QStyle::PE_IndicatorArrowUp:
        path.moveTo(c.x() - s / 2, c.y() + s / 4);
        path.lineTo(c.x(), c.y() - s / 4);
        path.lineTo(c.x() + s / 2, c.y() + s / 4);
        break;
    case QStyle::PE_IndicatorArrowLeft:
        path.moveTo(c.x() + s / 4, c.y() - s / 2);
        path.lineTo(c.x() - s / 4, c.y());
        path.lineTo(c.x() + s / 4, c.y() + s / 2);
        break;
    case QStyle::PE_IndicatorArrowRight:
        path.moveTo(c.x() - s / 4, c.y() - s / 2);
        path.lineTo(c.x() + s / 4, c.y());
        path.lineTo(c.x() - s / 4, c.y() + s / 2);
        break;
    default:
        path.moveTo(c.x() - s / 2, c.y() - s / 4);
        path.lineTo(c.x(), c.y() + s / 4);
        path.lineTo(c.x() + s / 2, c.y() - s / 4);
        break;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
    painter->restore();
}

// A square button is a circle; a wider one a rounded rectangle.
qreal cornerRadius(const QRectF& rect)
{
    return qAbs(rect.width() - rect.height()) < 2 ? rect.height() / 2 : qMin<qreal>(rect.height() / 2, 12);
}

// The state layer of the kit: the content colour laid thinly over the ground.
QColor stateLayer(const QColor& content, bool pressed)
{
    QColor c = content;
    c.setAlphaF(pressed ? 0.12f : 0.08f);
    return c;
}

constexpr int kCheckBoxSize = 18;

// The kit's check box in rect: a 2-pixel outline when clear; filled, with a white tick (or a dash when
// mixed), when ticked.
void drawCheckBox(QPainter* painter, const QStyleOption* option)
{
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool ticked = option->state & QStyle::State_On;
    const bool mixed = option->state & QStyle::State_NoChange;
    const QRectF box(QRectF(option->rect).center() - QPointF(kCheckBoxSize / 2.0, kCheckBoxSize / 2.0),
                     QSizeF(kCheckBoxSize, kCheckBoxSize));
    const QColor mark =
        enabled ? QColor(AppColors::primary) : option->palette.color(QPalette::Disabled, QPalette::Text);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (ticked || mixed) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        painter->drawRoundedRect(box, 2, 2);
        QPainterPath path;
        if (mixed) {
            path.moveTo(box.left() + 4, box.center().y());
            path.lineTo(box.right() - 4, box.center().y());
        } else {
            path.moveTo(box.left() + 4, box.top() + 9.5);
            path.lineTo(box.left() + 7.5, box.top() + 13);
            path.lineTo(box.left() + 14, box.top() + 5.5);
        }
        painter->setPen(QPen(QColor(AppColors::onPrimary), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
    } else {
        const QColor edge = enabled ? QColor(AppColors::onSurfaceVariant) : mark;
        painter->setPen(QPen(edge, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    }
    painter->restore();
}

// Enter and Return on a button become Space's press and release: a keyboard user who reached a button
// expects Enter to press it, outside dialogs too, and Space already does what a click does (a menu button
// opens its menu, a checkable one toggles).
class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
        QCoreApplication::sendEvent(watched, &space);
        return true;
    }
};

} // namespace

void drawFocusRing(QPainter* painter, const QRectF& bounds, qreal radius)
{
    constexpr qreal kWidth = 2.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(AppColors::primary), kWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(bounds.adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2), radius, radius);
    painter->restore();
}

AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_enterPresses(new EnterPresses(this))
{
}

void AppStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // Fusion's menu-like rows are cramped, and style sheets cannot reach them; a drop-down that brings a
    // delegate of its own keeps it.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (!qobject_cast<QStyledItemDelegate*>(combo->itemDelegate()))
            combo->setItemDelegate(new QStyledItemDelegate(combo));
    }
    // A scroll area that frames a page's or a dialog's rows is no stop of its own on the Tab path: it
    // showed no focus, and what was typed there went nowhere. The rows take the keyboard and scroll
    // themselves into view.
    if (auto* area = qobject_cast<QScrollArea*>(widget))
        area->setFocusPolicy(Qt::NoFocus);
    if (qobject_cast<QToolButton*>(widget) || qobject_cast<QPushButton*>(widget))
        widget->installEventFilter(m_enterPresses);
}

void AppStyle::unpolish(QWidget* widget)
{
    widget->removeEventFilter(m_enterPresses);
    QProxyStyle::unpolish(widget);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const
{
    // A drop-down's list opens below it as a plain list, not as a menu laid over it with scroll arrows.
    if (hint == SH_ComboBox_Popup)
        return 0;
    // A panel's buttons are text buttons like every other dialog's, without the style's stock icons.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
        drawCheckBox(painter, option);
        return;
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowUp:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight: {
        const bool enabled = option->state & State_Enabled;
        const QColor color = enabled ? QColor(AppColors::onSurfaceVariant)
                                     : option->palette.color(QPalette::Disabled, QPalette::ButtonText);
        drawChevron(painter, option->rect, element, color);
        return;
    }
    case PE_FrameFocusRect:
        if (qobject_cast<const QToolButton*>(widget)) {
            const QRectF r(widget->rect());
            drawFocusRing(painter, r, cornerRadius(r.adjusted(1, 1, -1, -1)));
            return;
        }
        // The style sheet's ring marks a focused button; a dotted frame round its text doubled it.
        if (qobject_cast<const QPushButton*>(widget))
            return;
        break;
    case PE_PanelButtonTool:
        if (qobject_cast<const QToolButton*>(widget) && static_cast<const QToolButton*>(widget)->autoRaise()) {
            const bool pressed = option->state & (State_Sunken | State_On);
            const bool hovered = (option->state & State_MouseOver) && (option->state & State_Enabled);
            if (pressed || hovered) {
                const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(stateLayer(option->palette.color(QPalette::WindowText), pressed));
                painter->drawRoundedRect(r, cornerRadius(r), cornerRadius(r));
                painter->restore();
            }
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return kCheckBoxSize;
    case PM_CheckBoxLabelSpacing:
        return 10;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    switch (icon) {
    case SP_ArrowLeft:
        return kitIcon(KitIcon::ChevronStart);
    case SP_ArrowRight:
        return kitIcon(KitIcon::ChevronEnd);
    // The file panels' toolbar, in the app's line icons.
    case SP_ArrowBack:
        return kitIcon(KitIcon::Back);
    case SP_ArrowForward:
        return kitIcon(KitIcon::Forward);
    case SP_FileDialogToParent:
        return kitIcon(KitIcon::Up);
    case SP_FileDialogNewFolder:
        return kitIcon(KitIcon::NewFolder);
    case SP_FileDialogListView:
        return kitIcon(KitIcon::ListView);
    case SP_FileDialogDetailedView:
        return kitIcon(KitIcon::DetailView);
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}
