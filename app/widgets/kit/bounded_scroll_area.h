#pragma once

#include <QScrollArea>

// A column of rows in a dialog: as high as its rows up to `maxHeight`, then it scrolls; squeezed, it
// still shows `minShownHeight` of them. It lies on the dialog's surface, without a frame, and leaves
// room for its scroll bar only when it has one.
class BoundedScrollArea : public QScrollArea {
public:
    BoundedScrollArea(QWidget* rows, int maxHeight, int minShownHeight, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_maxHeight;
    int m_minShownHeight;
};
