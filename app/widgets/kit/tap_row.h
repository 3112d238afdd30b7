#pragma once

#include <QWidget>

// A row tapped as a whole: a left click released inside it, or Enter, Return or Space while it has
// the focus. It keeps whether the pointer is over it or pressing it, for the row's own painting.
class TapRow : public QWidget {
    Q_OBJECT
public:
    explicit TapRow(QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

signals:
    void tapped();

protected:
    // A row given new content forgets a press that began on the old one.
    void forgetPress() { m_pressed = false; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
    bool m_pressed = false;
};
