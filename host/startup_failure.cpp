#include "startup_failure.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>

namespace {

void exitWithFailure()
{
    // Queued: start-up may fail before the event loop runs, and exit() does nothing then.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

} // namespace

void reportStartupFailure(const QString& message)
{
    std::fprintf(stderr, "brambleworx: %s\n", qPrintable(message));
    std::fflush(stderr);

    static bool reported = false;
    if (std::exchange(reported, true))
        return;

    // Closing the windows below must not end the process with success.
    QApplication::setQuitOnLastWindowClosed(false);
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();

    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        exitWithFailure();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("The Brambleworx"),
                                QStringLiteral("The Brambleworx could not start.\n\n") + message, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("startupFailureBox"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, [] { exitWithFailure(); });
    box->open();
}
