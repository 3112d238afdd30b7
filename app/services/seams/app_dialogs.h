#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The seam for the messages that code below the widgets shows in a dialog (questions go through the
// Prompter, passing words through AppSnackBar). The root view installs the window's dialogs while it is
// mounted; before and after, a message is dropped, as the window would drop it with nothing on screen.
class AppDialogs {
public:
    virtual ~AppDialogs() = default;
    // A message with a title, a text and "OK"; completes when it closes.
    virtual QCoro::Task<void> message(QString title, QString text) = 0;
    // The list of local changes a sync replaced.
    virtual QCoro::Task<void> overwritten(QStringList titles) = 0;

    // The installed dialogs; never null (until some are installed, messages are dropped).
    static AppDialogs& instance();
    static void install(AppDialogs* dialogs);
};
