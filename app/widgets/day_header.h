#pragma once

#include "domain/list_ordering.h"

#include <QDate>
#include <QWidget>

class QToolButton;

// A day's header in the to-do list: a full-width band, red for today and light grey otherwise, with the
// label in capitals and, for today and later days, a "+" that asks for a new item on that day.
class DayHeaderRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    explicit DayHeaderRow(QWidget* parent = nullptr);

    void bind(const DayHeader& header);
    const DayHeader& header() const { return m_header; }
    QToolButton* addButton() const { return m_add; }

    QSize sizeHint() const override { return {320, kHeight}; }

signals:
    // The "+" was pressed: a new item on that local date.
    void addRequested(const QDate& day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DayHeader m_header;
    QToolButton* m_add;
};
