#include "widgets/kit/navigator.h"

#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/dialog_modality.h"
#include "widgets/kit/modal_overlay.h"

#include <QDialog>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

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

void Navigator::popUntilFirst()
{
    // Copies: closing emits signals whose handlers may open or close more; one closed (or deleted) by
    // such a handler has left the list.
    const auto dialogs = m_dialogs;
    for (QDialog* dialog : dialogs) {
        if (m_dialogs.contains(dialog) && dialog->isVisible())
            dialog->reject();
    }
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
    if (dialog->parentWidget() != window)
        dialog->setParent(window, dialog->windowFlags() | Qt::Dialog);
    // Modal through the navigator's own filter: Qt's modality would swallow a click outside unseen.
    dialog->setWindowModality(Qt::NonModal);
    m_dialogs.append(dialog);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        m_dialogs.removeAll(dialog);
        dialog->deleteLater();
        updateModalState();
    });
    connect(dialog, &QObject::destroyed, this, [this, dialog] {
        m_dialogs.removeAll(dialog);
        updateModalState();
    });
    dialog->setResult(0);
    dialog->show();
    m_modality->push(dialog);
    updateModalState();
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
