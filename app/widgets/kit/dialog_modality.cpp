#include "widgets/kit/dialog_modality.h"

#include "widgets/kit/app_dialog.h"
#include "widgets/kit/dialog_scrim.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace {

// What a blocked window must not receive.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

void bringForward(QWidget* window)
{
    window->raise();
    window->activateWindow();
}

} // namespace

DialogModality::DialogModality(QWidget* host, QObject* parent)
    : QObject(parent)
    , m_host(host)
{
}

DialogModality::~DialogModality()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void DialogModality::push(QDialog* dialog)
{
    m_dialogs.append(dialog);
    connect(dialog, &QDialog::finished, this, &DialogModality::prune);
    // By pointer alone: the destroyed signal comes from QWidget's destructor, when the dialog part of
    // the object is gone already.
    connect(dialog, &QObject::destroyed, this, [this, dialog] {
        m_dialogs.removeAll(dialog);
        released();
    });
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    showScrim();
}

void DialogModality::showScrim()
{
    if (!m_host)
        return;
    if (!m_scrim)
        m_scrim = new DialogScrim(m_host);
    m_scrim->relayout();
    m_scrim->show();
    // Over the page and whatever is laid over it (a sheet, a drawer).
    m_scrim->raise();
}

QDialog* DialogModality::top() const
{
    for (auto it = m_dialogs.crbegin(); it != m_dialogs.crend(); ++it) {
        if ((*it)->isVisible())
            return *it;
    }
    return nullptr;
}

void DialogModality::prune()
{
    m_dialogs.removeIf([](const QDialog* dialog) { return !dialog->isVisible(); });
    released();
}

void DialogModality::released()
{
    // A press outside belongs to the dialog it was meant to dismiss.
    m_pressOutside = false;
    if (m_dialogs.isEmpty() && m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    if (m_dialogs.isEmpty() && m_scrim)
        m_scrim->hide();
}

bool DialogModality::isBlocked(const QWidget* window, const QDialog* top) const
{
    if (!window || window == top)
        return false;
    if (m_host && window == m_host->window())
        return true;
    // The dialogs below the top one; popups, tool tips and windows of their own stay free.
    return std::any_of(m_dialogs.begin(), m_dialogs.end(),
                       [window](const QDialog* dialog) { return dialog == window; });
}

bool DialogModality::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate) {
        // The main window came forward (a click, the window manager): the dialog keeps the keyboard.
        // A modal window of the platform's opened over it (a file panel) comes before the app's own.
        QWidget* modal = QApplication::activeModalWidget();
        QPointer<QWidget> forward = modal && !m_dialogs.contains(qobject_cast<QDialog*>(modal)) ? modal : top();
        if (forward && m_host && watched == m_host->window()) {
            QTimer::singleShot(0, forward, [forward] {
                if (forward && forward->isVisible())
                    bringForward(forward);
            });
        }
        return false;
    }
    if (!isInput(type) || !watched->isWidgetType())
        return false;
    QDialog* dialog = top();
    if (!dialog || !isBlocked(static_cast<QWidget*>(watched)->window(), dialog))
        return false;

    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_pressOutside = true;
        bringForward(dialog);
    } else if (type == QEvent::MouseButtonRelease) {
        const bool click = m_pressOutside && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        m_pressOutside = false;
        const auto* appDialog = qobject_cast<const AppDialog*>(dialog);
        if (click && (!appDialog || appDialog->closesOnClickOutside()))
            dialog->reject();
    }
    return true;
}
