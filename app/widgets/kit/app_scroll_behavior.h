#pragma once

#include <QObject>

class QAbstractScrollArea;
class QApplication;
class QWidget;

// One scroll behaviour for every page: item views scroll by pixels (smooth wheel scrolling over cards of
// differing heights), touch screens get kinetic flicking, and the wheel over a drop-down or spin box that
// does not have the focus scrolls the page instead of changing the value. Installed once on the
// application; every widget gets it when it is first polished.
class AppScrollBehavior : public QObject {
    Q_OBJECT
public:
    static void install(QApplication& app);
    static void apply(QAbstractScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
