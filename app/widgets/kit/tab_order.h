#pragma once

#include <QList>

class QWidget;

// Puts the stops on the Tab path one after the other, in the order given, wherever they stood before
// (the path otherwise follows the order the widgets were made in). Null entries and widgets that take no
// focus are left out; hidden ones keep their place and are skipped by Tab while hidden.
void chainTabOrder(const QList<QWidget*>& stops);
