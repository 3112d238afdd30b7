#include "file_panels_service.h"

#include "window_placement.h"

#include <QFileDialog>
#include <QScreen>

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

} // namespace

FilePanelsService::FilePanelsService(QWidget* window)
    : m_window(window)
{
    addMethod(QStringLiteral("openFile"), [this](const engine::Value& args, engine::Responder respond) {
        auto* dialog = new QFileDialog(m_window);
        dialog->setObjectName(QStringLiteral("openFilePanel"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        openPanel(dialog, args, std::move(respond));
    });

    addMethod(QStringLiteral("saveFile"), [this](const engine::Value& args, engine::Responder respond) {
        auto* dialog = new QFileDialog(m_window);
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
    dialog->setWindowTitle(args[u"title"].toString());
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
    if (m_window) {
        // Over the window, and no larger than its screen: by itself it opened at the screen's corner,
        // wider than a small screen.
        const QScreen* screen = m_window->screen();
        const QRect available = screen ? screen->availableGeometry() : m_window->geometry();
        dialog->ensurePolished();
        const QRect placed = panelRect(dialog->sizeHint(), dialog->minimumSizeHint(), m_window->geometry(), available);
        dialog->setGeometry(placed);
    }
    dialog->open();
    // Without a window manager nobody gives a new window the keyboard.
    dialog->activateWindow();
}
