#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// The kit's on/off switch: a rounded track with a thumb that slides to the end when on (the primary
// colour) and back to the start when off. A checkable button: clicked(bool) and toggled(bool) say what
// the user chose; Space toggles it while it has the focus.
class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // 0 off, 1 on; between while the thumb slides.
    qreal m_position = 0;
    bool m_hovered = false;
    QVariantAnimation* m_slide;
};
