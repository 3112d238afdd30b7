#include "file_panels_service.h"

#include "file_panel_look.h"
#include "window_placement.h"

#include <QEvent>
#include <QFileDialog>
#include <QScreen>
#include <QTimer>

namespace {

QStringList textList(const engine::Value& value)
{
    QStringList texts;
    for (const engine::Value& item : value.toList()) {
        if (item.isString() && !item.toString().isEmpty())
            texts << item.toString();
    }
    return texts;
}

// Keeps an open panel with its window, as the app's own dialogs are kept: over the window wherever it
// moves and whatever its size (a window manager moves the window, never its frameless panel), and in
// charge of the keyboard when the window behind it is clicked (the window manager activates the
// blocked window, and typing went nowhere until the panel itself was clicked).
class PanelKeeper : public QObject {
public:
    PanelKeeper(QFileDialog* panel, QWidget* window)
        : QObject(panel)
        , m_panel(panel)
        , m_window(window)
    {
        window->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::WindowActivate:
            // A turn later: the window manager's activation of the window is over by then.
            QTimer::singleShot(0, m_panel, [panel = m_panel] {
                if (panel->isVisible()) {
                    panel->raise();
                    panel->activateWindow();
                }
            });
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Centred on the window, no larger than the room the window gives it, never smaller than it can be,
    // and on the window's screen.
    void place()
    {
        const QScreen* screen = m_window->screen();
        const QRect available = screen ? screen->availableGeometry() : m_window->geometry();
        const QRect window = m_window->geometry();
        const QSize preferred = filePanelPreferredSize();
        fitFilePanelColumns(m_panel, panelRect(preferred, QSize(), window, available).width());
        m_panel->ensurePolished();
        m_panel->setGeometry(panelRect(preferred, m_panel->minimumSizeHint(), window, available));
    }

    QFileDialog* m_panel;
    QWidget* m_window;
};

} // namespace

FilePanelsService::FilePanelsService(QWidget* window)
    : m_window(window)
{
    addMethod(QStringLiteral("openFile"), [this](const engine::Value& args, engine::Responder respond) {
        auto* dialog = new QFileDialog(m_window);
        // The app dresses and places the widgets itself: never a platform's panel.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setObjectName(QStringLiteral("openFilePanel"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        openPanel(dialog, args, std::move(respond));
    });

    addMethod(QStringLiteral("saveFile"), [this](const engine::Value& args, engine::Responder respond) {
        auto* dialog = new QFileDialog(m_window);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setObjectName(QStringLiteral("saveFilePanel"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        const QString suggested = args[u"suggestedName"].toString();
        if (!suggested.isEmpty())
            dialog->selectFile(suggested);
        openPanel(dialog, args, std::move(respond));
    });
}

void FilePanelsService::openPanel(QFileDialog* dialog, const engine::Value& args, engine::Responder respond)
{
    // A dialog of the window, like the app's own: without a frame, since a window manager gives every framed
    // dialog minimize and maximize whatever it asks, and a minimized panel left the window blocked with nothing
    // to answer. The app's style gives it its edge.
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dressFilePanel(dialog, args[u"title"].toString());
    const QString directory = args[u"directory"].toString();
    if (!directory.isEmpty())
        dialog->setDirectory(directory);
    const QStringList filters = textList(args[u"filters"]);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);

    // A panel destroyed without an answer (the window closing) counts as cancelled; a second answer is ignored.
    QObject::connect(dialog, &QObject::destroyed, [respond] { respond(engine::Reply::success()); });
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, respond](int result) {
        // Without a window manager nobody activates the window again, and its keyboard focus waits
        // for that.
        if (m_window && m_window->isVisible() && !m_window->isActiveWindow())
            m_window->activateWindow();
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            respond(engine::Reply::success(chosen.first()));
        else
            respond(engine::Reply::success());
    });
    // By itself it opened at the screen's corner, wider than a small window.
    if (m_window)
        new PanelKeeper(dialog, m_window);
    dialog->open();
    // Without a window manager nobody gives a new window the keyboard.
    dialog->activateWindow();
}
