#pragma once

#include <QObject>

class QAbstractScrollArea;
class QApplication;

// One scroll behaviour for every page: item views scroll by pixels (smooth wheel scrolling over cards of
// differing heights) and touch screens get kinetic flicking. Installed once on the application; every
// scroll area gets it when it is first polished.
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
