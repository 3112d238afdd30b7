#pragma once

#include <QString>

// The app-wide time format ("24HR" or "12HR"). The application state sets it from the setting;
// the friendly texts read it.
class TimeFormat {
public:
    static QString current();
    static void set(const QString& format);
    // "24HR" selects 24-hour times; any other value 12-hour times with AM/PM.
    static bool is24Hour();
};
