#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class AppState;
class QDialog;

// Messages for code without a view of its own, through the app-wide navigator and snack-bar host
// (AppKeys). While nothing is mounted there (before the root view, after the window closed) they do
// nothing.

// Shows text for 2 seconds, on red when it reports an error, replacing the snack bar on screen.
void showAppSnackBar(const QString& text, bool isError = false);
// Makes AppSnackBar's messages appear on the app's snack-bar host: an app-wide one in place of the one
// shown, a screen's in its turn.
void installAppSnackBarSink();

// Opens dialog through the app's navigator (which owns it from then on) and completes with its result
// once it has closed; QDialog::Rejected when it was dismissed or destroyed unanswered. Without a
// navigator the dialog is deleted at once and the result is QDialog::Rejected.
QCoro::Task<int> openAppDialog(QDialog* dialog);

// A modal message with the title, the text (scrolling when long) and "OK"; completes when it closes.
QCoro::Task<void> showAppDialog(QString title, QString text);
// The list of local changes a sync replaced; nothing for an empty list.
QCoro::Task<void> showOverwrittenDialog(QStringList titles);
// Tells the user that alarms do nothing on this platform, unless they asked not to be told again.
QCoro::Task<void> defaultCantScheduleAlarmDialog();
// The repeat of a saved series cannot be changed.
QCoro::Task<void> showOkDialog();

// A tapped notification: its payload {"listId": "<id>"} selects that list and returns to the home page.
// Malformed payloads and unknown or deleted lists change nothing. Before the navigator is mounted (a
// tap that started the app) it tries again once the next frame has been drawn.
QCoro::Task<void> handleNotificationTap(QPointer<AppState> state, std::optional<QString> payload);

// Callbacks that run once, after the root view has drawn its next frame.
class PostFrameCallbacks {
public:
    static void add(std::function<void()> callback);
    // Called by the root view after each frame it has drawn.
    static void frameDrawn();
    static bool hasPending();

    // Runs `callback` once the root view has drawn its first frame: work the first frame can do without
    // waits until it is on screen. At once when it is, or when no root view is waiting for one.
    static void afterFirstFrame(std::function<void()> callback);
    // Set by the root view from its creation until its first frame is drawn.
    static void setFirstFrameAwaited(bool awaited);
};
