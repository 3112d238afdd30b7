/*
 * Routes fatal reports, quit requests and opened links into fixture fields, with short exit and
 * keyring timeouts and a temporary settings folder.
 */
#include "host_fixture.h"

void HostFixture::SetUp()
{
    ASSERT_TRUE(settingsDir.isValid());
    options.appLoader = &loader;
    options.reportFatal = [this](const QString& message) { fatalMessages << message; };
    options.quit = [this] { ++quitCount; };
    options.settingsFolder = settingsDir.path();
    options.urlOpener = [this](const QUrl& url) {
        openedUrls << url;
        return openerSucceeds;
    };
    options.exitTimeout = std::chrono::milliseconds(300);
    options.keyringTimeout = std::chrono::milliseconds(2000);
    options.moduleFolder = QStringLiteral(BRAMBLEWORX_MODULE_DIR);
}

void HostFixture::TearDown()
{
    // Destroys the window explicitly so the app shuts down while the fake app and options still
    // exist.
    window.reset();
}

void HostFixture::createWindow()
{
    window = std::make_unique<MainWindow>(options);
}
