#pragma once

#include <QWidget>

// The nearest widget of type T that holds widget (widget itself included), or null.
template <class T>
T* enclosingWidget(const QWidget* widget)
{
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* found = qobject_cast<T*>(w))
            return found;
    }
    return nullptr;
}
