/*
 * Links each stop to the previous focusable one, so nulls and NoFocus widgets never break the
 * chain.
 */
#include "widgets/kit/tab_order.h"

#include <QWidget>

void chainTabOrder(const QList<QWidget*>& stops)
{
    QWidget* previous = nullptr;
    for (QWidget* stop : stops) {
        if (!stop || stop->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}
