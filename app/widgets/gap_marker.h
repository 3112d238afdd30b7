#pragma once

#include "domain/list_ordering.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QWidget>

// The empty days between two groups of the to-do list: a chip per day ("Tue 5") that asks for a new
// item on that day, wrapping and centred; or, for a week or more, "·  9 clear days  ·" in grey italics.
class GapMarkerRow : public QWidget {
    Q_OBJECT
public:
    explicit GapMarkerRow(QWidget* parent = nullptr);

    void bind(const GapMarker& marker);
    const GapMarker& marker() const { return m_marker; }

    // The height the marker needs at this width.
    static int heightFor(const GapMarker& marker, int width);
    // Where each day's chip stands at this width.
    static QList<QRect> chipRects(const GapMarker& marker, int width);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(m_marker, width); }

signals:
    // A chip was pressed: a new item on that local date.
    void addRequested(const QDate& day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    GapMarker m_marker;
};
