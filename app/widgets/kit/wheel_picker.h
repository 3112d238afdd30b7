#pragma once

#include <QStringList>
#include <QWidget>

class QVariantAnimation;

// A wheel of text items with the current one in the middle band. Mouse wheel (one item per notch), drag,
// a click on another row, and the keys Up/Down, PageUp/PageDown, Home/End move it. With looping, the
// items repeat endlessly and every move wraps around; without it, the ends stop the wheel.
class WheelPicker : public QWidget {
    Q_OBJECT
public:
    explicit WheelPicker(QWidget* parent = nullptr);

    // Keeps the current index when it still exists, else the nearest.
    void setItems(const QStringList& items);
    QStringList items() const { return m_items; }

    int currentIndex() const { return m_index; }
    QString currentText() const;
    // Emits currentIndexChanged when the index changes.
    void setCurrentIndex(int index, bool animated = false);

    void setLooping(bool looping);
    bool isLooping() const { return m_looping; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int count() const { return int(m_items.size()); }
    int wrap(int index) const;
    // Moves the committed index by steps rows (wrapping or clamped) and animates there.
    void step(int steps);
    // Commits the row whose visual position is target, and animates there.
    void moveTo(qreal target, bool animated);
    void commit(int index);

    QStringList m_items;
    int m_index = 0;
    // The visual position in rows (may run past the ends while looping); the band shows m_position.
    qreal m_position = 0;
    qreal m_target = 0;
    bool m_looping = false;
    int m_visibleRows = 5;
    int m_rowHeight = 32;
    QVariantAnimation* m_animation;
    int m_wheelRemainder = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    qreal m_pressY = 0;
    qreal m_pressPosition = 0;
};
