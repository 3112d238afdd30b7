// Shared main of every test program: offscreen, en_US, a private home so that no test reads or writes
// the user's folders, and in the programs that link the app library a fixed app zone.

#ifdef BRAMBLEWORX_TESTS_LINK_APP
#include "domain/timezone_utils.h"
#include "services/work/background_work.h"
#endif

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    // The process zone differs from the app zone on purpose: code that uses the process zone fails.
    qputenv("TZ", "Pacific/Chatham");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("QT_MEDIA_BACKEND", "gstreamer");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brambleworx-test"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

#ifdef BRAMBLEWORX_TESTS_LINK_APP
    const QByteArray zone = qgetenv("BRAMBLEWORX_TEST_ZONE");
    TimeZoneUtils::setAppZone(QTimeZone(zone.isEmpty() ? QByteArray("America/New_York") : zone));
#endif

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef BRAMBLEWORX_TESTS_LINK_APP
    // Work a test left running on a thread of its own ends before the program does, as at the app's end.
    BackgroundWork::stopAll();
#endif
    return result;
}
