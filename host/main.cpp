#include "app_loader.h"
#include "instance_lock.h"
#include "main_window.h"
#include "startup_failure.h"
#include "termination_signals.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    // Qt's FFmpeg media back end crashes without an audio device; it must be chosen before Qt starts.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");

    // Outlives the application object: the library's code may run until every Qt object is gone.
    LibraryAppLoader appLibrary;
    int status = 0;
    {
        QApplication app(argc, argv);
        // Before anything reads QStandardPaths: ~/.config/brambleworx and ~/.local/share/brambleworx.
        QApplication::setOrganizationName(QString());
        QApplication::setApplicationName(QStringLiteral("brambleworx"));
        QApplication::setQuitOnLastWindowClosed(true);

        // A second copy would write the same database and settings: it says so and ends.
        InstanceLock instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        if (!instance.tryLock()) {
            reportStartupFailure(instance.errorMessage());
            return QApplication::exec();
        }

        HostOptions options;
        options.appLoader = &appLibrary;
        options.reportFatal = reportStartupFailure;
        options.quit = [] { QCoreApplication::exit(0); };

        // A logout, a closed terminal or Ctrl+C quits as the window's Quit does, the draft and the
        // settings saved; a start that failed has nothing to save. One that comes during start-up waits
        // for the event loop.
        TerminationSignals termination;
        MainWindow window(std::move(options));
        window.showWithContent();
        QObject::connect(&termination, &TerminationSignals::received, &window, [&window] {
            if (window.startupFailed())
                QCoreApplication::exit(1);
            else
                window.requestQuit();
        });
        status = QApplication::exec();
    }
    appLibrary.unload();
    return status;
}
