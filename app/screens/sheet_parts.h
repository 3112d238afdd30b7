#pragma once

// Pieces shared by the editor sheets: the drag handle at their top and the scrolling area below their
// button row, whose height follows the window.

#include <QScrollArea>
#include <QWidget>

// The small grey handle at the top of a sheet (36 by 5, rounded).
class SheetDragHandle : public QWidget {
public:
    explicit SheetDragHandle(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The content below a sheet's button row: as tall as its widget wants, at most sheetContentHeightLimit
// of the window's height; it scrolls beyond that. It asks again whenever its widget's layout changes.
class SheetContentScrollArea : public QScrollArea {
public:
    explicit SheetContentScrollArea(QWidget* parent = nullptr);

    void setContent(QWidget* content);
    // Room kept below the content for the parts it may show later, so the sheet need not grow then.
    void setReservedHeight(int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_reserved = 0;
};
