#include "widgets/kit/navigator.h"

#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/dialog_modality.h"
#include "widgets/kit/modal_overlay.h"

#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

Navigator::Navigator(QWidget* host, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_stack(new QStackedWidget(host))
    , m_modality(new DialogModality(host, this))
{
    m_stack->setObjectName(QStringLiteral("navigatorPageStack"));
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_stack);
    }
}

Navigator::~Navigator() = default;

void Navigator::push(QWidget* page)
{
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    emit pagePushed(page);
    emit depthChanged(depth());
}

bool Navigator::pop()
{
    if (depth() <= 1)
        return false;
    removeTop();
    emit depthChanged(depth());
    return true;
}

void Navigator::removeTop()
{
    QWidget* page = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(page);
    m_stack->setCurrentIndex(m_stack->count() - 1);
    page->hide();
    emit pagePopped(page);
    page->deleteLater();
}

void Navigator::closeDialogs()
{
    // A copy: closing emits signals whose handlers may open or close more; one closed (or deleted) by
    // such a handler has left the list.
    const auto dialogs = m_dialogs;
    for (QDialog* dialog : dialogs) {
        if (m_dialogs.contains(dialog) && dialog->isVisible())
            dialog->reject();
    }
}

void Navigator::popUntilFirst()
{
    closeDialogs();
    // A copy, as in closeDialogs.
    const auto sheets = m_sheets;
    for (BottomSheet* sheet : sheets) {
        if (m_sheets.contains(sheet))
            closeSheet(sheet);
    }
    const int before = depth();
    while (depth() > 1)
        removeTop();
    if (depth() != before)
        emit depthChanged(depth());
}

QWidget* Navigator::currentPage() const
{
    return m_stack->currentWidget();
}

int Navigator::depth() const
{
    return m_stack->count();
}

void Navigator::openDialog(QDialog* dialog)
{
    QWidget* window = m_host->window();
    // Its parent makes it transient for the window. It draws its own title and edge: a window manager's
    // frame would bring buttons a dialog has no use for (openbox offers minimize and maximize on every
    // dialog, whatever the window asks), and a title bar saying the dialog's title twice.
    if (dialog->parentWidget() != window)
        dialog->setParent(window, Qt::Dialog | Qt::FramelessWindowHint);
    else
        dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->installEventFilter(this);
    // Its dialogs go where the window goes (a window manager moves the window, never its frameless dialogs).
    window->installEventFilter(this);
    // Modal through the navigator's own filter: Qt's modality would swallow a click outside unseen.
    dialog->setWindowModality(Qt::NonModal);
    // A dialog that follows one just closed sends the keyboard where that one would have.
    m_returnFocus.insert(dialog, m_restorePending ? m_focusToRestore : QPointer<QWidget>(currentFocus()));
    m_restorePending = false;
    m_dialogs.append(dialog);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        m_dialogs.removeAll(dialog);
        m_focusToRestore = m_returnFocus.take(dialog);
        m_restorePending = true;
        QTimer::singleShot(0, this, &Navigator::restoreFocus);
        dialog->deleteLater();
        updateModalState();
    });
    connect(dialog, &QObject::destroyed, this, [this, dialog] {
        m_dialogs.removeAll(dialog);
        m_returnFocus.remove(dialog);
        updateModalState();
    });
    dialog->setResult(0);
    fit(dialog);
    centre(dialog);
    dialog->show();
    // Without a window manager nobody gives a new window the keyboard.
    dialog->activateWindow();
    m_modality->push(dialog);
    updateModalState();
}

QRect Navigator::dialogRoom() const
{
    constexpr int kMargin = 16;
    QRect room = m_host->window()->geometry();
    if (const QScreen* screen = m_host->window()->screen())
        room = room.intersected(screen->availableGeometry());
    return room.adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

void Navigator::fit(QDialog* dialog) const
{
    // Its preferred size where the window has room for it; narrower where it has not, and as tall as
    // its content is at that width, up to the window's height (a long text then scrolls).
    const QRect room = dialogRoom();
    // Sizes as shown: with the style's fonts and margins, and the layout up to date.
    dialog->ensurePolished();
    if (dialog->layout())
        dialog->layout()->activate();
    QSize size = dialog->sizeHint().expandedTo(dialog->minimumSizeHint());
    size.setWidth(qMax(qMin(size.width(), room.width()), dialog->minimumWidth()));
    if (dialog->layout() && dialog->layout()->hasHeightForWidth())
        size.setHeight(dialog->layout()->totalHeightForWidth(size.width()));
    size.setHeight(qMin(size.height(), room.height()));
    dialog->resize(size);
}

void Navigator::centre(QDialog* dialog) const
{
    const QRect window = m_host->window()->geometry();
    QRect placed(QPoint(), dialog->size());
    placed.moveCenter(window.center());
    // On the window's screen, whatever the window's own place.
    if (const QScreen* screen = m_host->window()->screen()) {
        const QRect area = screen->availableGeometry();
        placed.moveLeft(qBound(area.left(), placed.left(), qMax(area.left(), area.right() - placed.width() + 1)));
        placed.moveTop(qBound(area.top(), placed.top(), qMax(area.top(), area.bottom() - placed.height() + 1)));
    }
    dialog->move(placed.topLeft());
}

bool Navigator::eventFilter(QObject* watched, QEvent* event)
{
    // A dialog whose content grows or shrinks stays centred on the window.
    if (event->type() == QEvent::Resize) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && m_dialogs.contains(dialog))
            centre(dialog);
    }
    // The window moved or was resized: its dialogs stay centred on it.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == m_host->window()) {
        for (QDialog* dialog : std::as_const(m_dialogs))
            centre(dialog);
    }
    return QObject::eventFilter(watched, event);
}

QWidget* Navigator::currentFocus() const
{
    QWidget* window = m_host->window();
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->isVisible()
        && (focused->window() == window || m_dialogs.contains(qobject_cast<QDialog*>(focused->window()))))
        return focused;
    QWidget* holder = m_modality->top() ? static_cast<QWidget*>(m_modality->top()) : window;
    return holder->focusWidget() ? holder->focusWidget() : holder;
}

void Navigator::restoreFocus()
{
    if (!std::exchange(m_restorePending, false))
        return;
    QWidget* target = m_focusToRestore;
    m_focusToRestore = nullptr;
    if (!target || !target->isVisible() || !target->isEnabled()) {
        QWidget* holder = m_modality->top() ? static_cast<QWidget*>(m_modality->top()) : m_host->window();
        target = holder->focusWidget() && holder->focusWidget()->isVisible() ? holder->focusWidget() : holder;
    }
    // Without a window manager nobody activates the window below a closed dialog, and shortcuts wait
    // for an active window.
    QWidget* window = target->window();
    if (!window->isVisible())
        return;
    if (!window->isActiveWindow())
        window->activateWindow();
    target->setFocus(Qt::ActiveWindowFocusReason);
}

void Navigator::openSheet(BottomSheet* sheet)
{
    m_sheets.append(sheet);
    track(sheet);
    connect(sheet, &ModalOverlay::hiddenAfterClose, sheet, &QObject::deleteLater);
    connect(sheet, &QObject::destroyed, this, [this, sheet] { m_sheets.removeAll(sheet); });
    sheet->openOverlay();
}

void Navigator::closeSheet(BottomSheet* sheet)
{
    if (sheet && sheet->isOpen())
        sheet->dismiss();
}

void Navigator::track(ModalOverlay* overlay)
{
    for (const TrackedOverlay& tracked : m_overlays) {
        if (tracked.overlay == overlay)
            return;
    }
    m_overlays.append({overlay, overlay->isOpen()});
    connect(overlay, &ModalOverlay::openChanged, this, [this, overlay](bool open) { setOverlayOpen(overlay, open); });
    connect(overlay, &QObject::destroyed, this, [this, overlay] {
        m_overlays.removeIf([overlay](const TrackedOverlay& tracked) { return tracked.overlay == overlay; });
        updateModalState();
    });
    updateModalState();
}

void Navigator::setOverlayOpen(const ModalOverlay* overlay, bool open)
{
    for (TrackedOverlay& tracked : m_overlays) {
        if (tracked.overlay == overlay)
            tracked.open = open;
    }
    updateModalState();
}

int Navigator::openDialogCount() const
{
    return int(m_dialogs.size());
}

bool Navigator::hasModalOpen() const
{
    return !m_dialogs.isEmpty() || std::any_of(m_overlays.begin(), m_overlays.end(), [](const TrackedOverlay& tracked) {
        return tracked.open;
    });
}

void Navigator::updateModalState()
{
    const bool open = hasModalOpen();
    if (open == m_modalOpen)
        return;
    m_modalOpen = open;
    emit modalOpenChanged(open);
}
