/*
 * Lets code without a widget of its own reach the app's navigator and snack-bar host found through
 * AppKeys. openAppDialog is the common path: it hands a dialog to the navigator and suspends the
 * coroutine on a DialogClosed watcher until the dialog finishes or is destroyed, and the message
 * helpers build an AppDialog and await it. handleNotificationTap parses a tap payload and selects
 * the list, retrying through PostFrameCallbacks while no navigator exists. PostFrameCallbacks
 * keeps a process-wide queue the root view drains after each frame, plus a flag deciding whether
 * afterFirstFrame defers or runs at once.
 */
#include "widgets/app_messages.h"

#include "database/app_database.h"
#include "domain/detached_task.h"
#include "engine/utf8_text.h"
#include "services/app_state.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/settings_manager.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

#include <memory>
#include <vector>

namespace {

// Told once that an opened dialog has closed: by its finished signal, or by its destruction when it
// went without one. Owned by the awaiting coroutine, never by the dialog.
class DialogClosed : public QObject {
    Q_OBJECT
public:
    void close(int result)
    {
        // Only the first call counts: finished(Accepted) followed by destroyed keeps Accepted, and
        // closed is emitted once.
        if (m_closed)
            return;
        m_closed = true;
        m_result = result;
        emit closed();
    }
    bool isClosed() const { return m_closed; }
    int result() const { return m_result; }

signals:
    void closed();

private:
    bool m_closed = false;
    // Stays Rejected unless finished reports another result.
    int m_result = QDialog::Rejected;
};

// The awaiting coroutine resumes inside an event delivered to the watcher: delete it later, not there.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

std::vector<std::function<void()>>& pendingAfterFrame()
{
    // Function-local statics are created on first use, so no order of static initialisation
    // between files matters.
    static std::vector<std::function<void()>> callbacks;
    return callbacks;
}

bool& firstFrameAwaited()
{
    static bool awaited = false;
    return awaited;
}

} // namespace

void showAppSnackBar(const QString& text, bool isError)
{
    if (SnackBarHost* host = AppKeys::snackBarHost())
        host->replace(text, isError, SnackBarHost::kDefaultDurationMs);
}

void installAppSnackBarSink()
{
    AppSnackBar::install([](const QString& text, bool isError, int durationMs) {
        SnackBarHost* host = AppKeys::snackBarHost();
        // Only messages with the app-wide duration replace the one on screen; any other duration
        // is passed to show.
        if (host && durationMs == AppSnackBar::kAppDurationMs)
            host->replace(text, isError, durationMs);
        else if (host)
            host->show(text, isError, durationMs);
    });
}

QCoro::Task<int> openAppDialog(QDialog* dialog)
{
    Navigator* navigator = AppKeys::navigator();
    if (!navigator) {
        // Deleted here so the dialog is disposed of on every path, as it would be once the
        // navigator owned it.
        delete dialog;
        co_return QDialog::Rejected;
    }
    std::unique_ptr<DialogClosed, DeleteLater> watcher(new DialogClosed);
    // Connected before openDialog, so a dialog that closes or is destroyed inside openDialog still
    // records its result.
    QObject::connect(dialog, &QDialog::finished, watcher.get(), &DialogClosed::close);
    // The watcher is the connection's context, so the lambda cannot run after the watcher has been
    // deleted.
    QObject::connect(dialog, &QObject::destroyed, watcher.get(), [w = watcher.get()] { w->close(QDialog::Rejected); });
    navigator->openDialog(dialog);
    // When the dialog already closed during openDialog, closed has been emitted and would never
    // come again; waiting for it would never resume.
    if (!watcher->isClosed())
        co_await qCoro(watcher.get(), &DialogClosed::closed);
    co_return watcher->result();
}

QCoro::Task<void> showAppDialog(QString title, QString text)
{
    if (!AppKeys::navigator())
        co_return;
    auto* dialog = new AppDialog(title);
    dialog->setObjectName(QStringLiteral("appDialog"));
    dialog->addText(text);
    dialog->addButton(QStringLiteral("OK"), QDialog::Accepted, QStringLiteral("dialogOkButton"), true);
    co_await openAppDialog(dialog);
}

QCoro::Task<void> showOverwrittenDialog(QStringList titles)
{
    if (titles.isEmpty())
        co_return;
    QStringList lines;
    for (const QString& title : titles)
        lines << QStringLiteral("  •  ") + title;
    const QString text = QStringLiteral("These changes were replaced by newer ones made on another device:\n\n")
                         + lines.join(QLatin1Char('\n'))
                         + QStringLiteral("\n\nYou may want to note them down and make them again.");
    co_await showAppDialog(QStringLiteral("Some of your changes were replaced"), text);
}

QCoro::Task<void> defaultCantScheduleAlarmDialog()
{
    if (!AppKeys::navigator())
        co_return;
    const bool warn = co_await SettingsManager::getWarnNoNotifications();
    // The navigator is checked again because the window may have gone while the setting was being
    // read.
    if (!warn || !AppKeys::navigator())
        co_return;

    auto* dialog = new AppDialog(QStringLiteral("Notifications Not Supported"));
    dialog->setObjectName(QStringLiteral("noNotificationsDialog"));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* text = new QLabel(QStringLiteral("Notifications are not supported on this platform. You can still set the "
                                           "alarm, but it won't do anything on this device."));
    text->setObjectName(QStringLiteral("dialogText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* dontShow = new QCheckBox(QStringLiteral("Don't show this again"));
    dontShow->setObjectName(QStringLiteral("dontShowAgainBox"));
    layout->addWidget(text);
    layout->addWidget(dontShow);
    dialog->addBodyWidget(body);
    dialog->addButton(QStringLiteral("OK"), QDialog::Accepted, QStringLiteral("dialogOkButton"), true);

    // Read as it changes: the dialog is gone by the time the wait is over.
    auto ticked = std::make_shared<bool>(false);
    QObject::connect(dontShow, &QCheckBox::toggled, dontShow, [ticked](bool on) { *ticked = on; });
    co_await openAppDialog(dialog);
    if (*ticked)
        co_await SettingsManager::setWarnNoNotifications(false);
}

QCoro::Task<void> showOkDialog()
{
    if (!AppKeys::navigator())
        co_return;
    auto* dialog = new AppDialog(QStringLiteral("Can't edit repeat spec."));
    dialog->setObjectName(QStringLiteral("repeatSpecDialog"));
    dialog->addText(QStringLiteral("You can\u2019t edit the repeat specification once it's been saved. If you really "
                                   "need to, delete this sequence and create another one"));
    dialog->addButton(QStringLiteral("OK"), QDialog::Accepted, QStringLiteral("dialogOkButton"), true);
    co_await openAppDialog(dialog);
}

QCoro::Task<void> handleNotificationTap(QPointer<AppState> state, std::optional<QString> payload)
{
    if (!payload)
        co_return;
    // With exceptions disabled, malformed JSON yields a discarded value instead of throwing, and
    // the check below returns.
    const auto decoded = nlohmann::json::parse(payload->toStdString(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object())
        co_return;
    const auto listId = decoded.find("listId");
    if (listId == decoded.end() || !listId->is_string())
        co_return;
    // The key's string is read by reference without a copy; is_string was checked above, so
    // get_ref cannot throw.
    const QString id = engine::utf8Text(listId->get_ref<const std::string&>());

    if (!AppKeys::navigator()) {
        // The whole tap is re-run after the next frame, parse included; if the navigator is still
        // absent then, it queues itself again.
        PostFrameCallbacks::add([state, payload] { runDetached(handleNotificationTap(state, payload)); });
        co_return;
    }
    // state is a QPointer: null once the AppState has been destroyed.
    if (!state)
        co_return;
    const std::optional<TaskList> list = co_await state->database().getTaskListById(id);
    // Checked again after the database wait, since the AppState may have gone meanwhile.
    if (!list || !state)
        co_return;
    state->selectList(*list);
    if (Navigator* navigator = AppKeys::navigator())
        navigator->popUntilFirst();
}

void PostFrameCallbacks::add(std::function<void()> callback)
{
    pendingAfterFrame().push_back(std::move(callback));
}

void PostFrameCallbacks::frameDrawn()
{
    // Callbacks added while these run wait for the frame after.
    std::vector<std::function<void()>> due;
    // Swapping empties the shared queue before any callback runs, so a callback that calls add
    // lands in the fresh queue for the next frame instead of this loop.
    due.swap(pendingAfterFrame());
    for (const auto& callback : due)
        callback();
}

bool PostFrameCallbacks::hasPending()
{
    return !pendingAfterFrame().empty();
}

void PostFrameCallbacks::afterFirstFrame(std::function<void()> callback)
{
    // While the root view still awaits its first frame the callback is queued for frameDrawn;
    // otherwise it runs now, inside this call.
    if (firstFrameAwaited())
        add(std::move(callback));
    else
        callback();
}

void PostFrameCallbacks::setFirstFrameAwaited(bool awaited)
{
    firstFrameAwaited() = awaited;
}

#include "app_messages.moc"
