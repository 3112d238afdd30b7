#pragma once

class QWidget;

// Lays out a widget that is not shown yet, and everything in it, at its present size. Layouts wait for
// the show otherwise, so what is built before it would be built for a size it will not have.
void layOutHidden(QWidget* widget);
