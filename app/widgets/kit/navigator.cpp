#include "widgets/kit/navigator.h"

#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/dialog_modality.h"
#include "widgets/kit/modal_overlay.h"

#include <QDialog>
#include <QStackedWidget>
#include <QVBoxLayout>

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
    // Copies: closing emits signals whose handlers may open or close more.
    const auto dialogs = m_dialogs;
    for (const QPointer<QDialog>& dialog : dialogs) {
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
    const auto sheets = m_sheets;
    for (const QPointer<BottomSheet>& sheet : sheets)
        closeSheet(sheet);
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
    connect(dialog, &QObject::destroyed, this, [this] {
        m_dialogs.removeAll(nullptr);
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
    connect(sheet, &QObject::destroyed, this, [this] { m_sheets.removeAll(nullptr); });
    sheet->openOverlay();
}

void Navigator::closeSheet(BottomSheet* sheet)
{
    if (sheet && sheet->isOpen())
        sheet->dismiss();
}

void Navigator::track(ModalOverlay* overlay)
{
    if (m_overlays.contains(overlay))
        return;
    m_overlays.append(overlay);
    connect(overlay, &ModalOverlay::openChanged, this, &Navigator::updateModalState);
    connect(overlay, &QObject::destroyed, this, [this] {
        m_overlays.removeAll(nullptr);
        updateModalState();
    });
    updateModalState();
}

int Navigator::openDialogCount() const
{
    int count = 0;
    for (const QPointer<QDialog>& dialog : m_dialogs)
        count += dialog ? 1 : 0;
    return count;
}

bool Navigator::hasModalOpen() const
{
    if (openDialogCount() > 0)
        return true;
    for (const QPointer<ModalOverlay>& overlay : m_overlays) {
        if (overlay && overlay->isOpen())
            return true;
    }
    return false;
}

void Navigator::updateModalState()
{
    const bool open = hasModalOpen();
    if (open == m_modalOpen)
        return;
    m_modalOpen = open;
    emit modalOpenChanged(open);
}
