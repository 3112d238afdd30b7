#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The running application's version and build number, as the host reports them.
struct PackageInfo {
    QString version;
    QString buildNumber;

    // Asks the host once per run; falls back to the values this library was built with.
    static QCoro::Task<PackageInfo> fromPlatform();
    static void resetCache();
};
