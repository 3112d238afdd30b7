#pragma once

#include <QProxyStyle>

class QPainter;
class QRectF;

// The kit's focus ring: a 2-pixel line in the primary colour just inside bounds, its corners rounded by
// radius. Every Tab stop shows it, whether the style, a style sheet or the widget itself draws it.
void drawFocusRing(QPainter* painter, const QRectF& bounds, qreal radius);

// Fusion with the kit's drawing where Fusion's own would stand out: line-icon chevrons for every arrow
// (drop-downs, the calendar's month buttons), rounded focus rings and hover grounds on tool buttons
// instead of square frames; drop-down rows drawn as item views, which the style sheet shapes; the kit's
// check box (a rounded square, filled with the primary colour and a white tick when ticked, a dash when
// mixed) for every QCheckBox. The rest of the look comes from the palette and the app's style sheet.
// Enter and Return on a focused button press it, as Space does.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    // Drop-downs list their entries through a styled delegate, so that their rows take the app's shape.
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::unpolish;

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    QObject* m_enterPresses;
};
