#pragma once

#include <QWidget>

class QAbstractButton;
class QTimer;

// An 18 x 18 turning arc with a stroke of 2: stands in a button's label (or icon) while its work runs.
class ButtonSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 18;

    explicit ButtonSpinner(QWidget* parent = nullptr);

    // Shows a spinner centred on button in place of its text and icon, or gives them back. The button keeps
    // its width meanwhile.
    static void setBusy(QAbstractButton* button, bool busy);
    // The spinner turns in place of button's icon, or gives the icon back; the text stays.
    static void setIconBusy(QAbstractButton* button, bool busy);
    static bool isBusy(const QAbstractButton* button);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The arc at the current angle, centred in rect.
    void paintArc(QPainter& painter, const QRectF& rect) const;

    QTimer* m_timer;
    int m_angle = 0;
};
