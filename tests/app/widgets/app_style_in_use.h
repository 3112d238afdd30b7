#pragma once

// The app's style for the whole application while it exists, the former style again afterwards: for
// tests that depend on what the style decides (which widgets are stops on the Tab path).

#include "widgets/kit/app_style.h"

#include <QApplication>
#include <QStyle>

class AppStyleInUse {
public:
    AppStyleInUse()
        : m_previous(QApplication::style()->name())
    {
        QApplication::setStyle(new AppStyle);
    }
    ~AppStyleInUse() { QApplication::setStyle(m_previous); }
    AppStyleInUse(const AppStyleInUse&) = delete;
    AppStyleInUse& operator=(const AppStyleInUse&) = delete;

private:
    QString m_previous;
};
