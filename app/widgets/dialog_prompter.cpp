#include "widgets/dialog_prompter.h"

#include "widgets/app_messages.h"
#include "widgets/export_lists_dialog.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/move_list_picker.h"

#include <QPushButton>

#include <algorithm>
#include <memory>

namespace {

// QDialog::Rejected stands for "dismissed"; buttons answer their index plus one.
constexpr int kFirstButton = 1;

} // namespace

DialogPrompter::DialogPrompter(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<int> DialogPrompter::ask(PromptRequest request)
{
    const bool picksAList = std::any_of(request.buttons.begin(), request.buttons.end(), [](const PromptButton& button) {
        return button.listType.has_value() || button.option;
    });
    MoveListPicker* picker = picksAList ? new MoveListPicker(request.title) : nullptr;
    AppDialog* dialog = picker ? picker : new AppDialog(request.title);
    dialog->setObjectName(QStringLiteral("promptDialog"));
    dialog->setDismissible(request.dismissible);
    if (!request.text.isEmpty())
        dialog->addText(request.text);
    // No default button: Enter answers with the focused one, which starts on Cancel (or its kin).
    QPushButton* focused = nullptr;
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        const PromptButton& button = request.buttons[i];
        if (picker && (button.listType || button.option)) {
            picker->addChoice(button.label, button.listType, kFirstButton + int(i));
            continue;
        }
        QPushButton* added =
            dialog->addButton(button.label, kFirstButton + int(i), QStringLiteral("promptButton%1").arg(i));
        if (button.tonal)
            AppDialog::makeTonal(added);
        // A disabled button keeps the disabled look, whatever it would destroy.
        if (button.destructive && !button.disabled)
            AppDialog::makeDestructive(added);
        added->setEnabled(!button.disabled);
        if (button.disabled)
            continue;
        if (!focused || button.initialFocus)
            focused = added;
    }
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
    const int answer = co_await openAppDialog(dialog);
    const int index = answer - kFirstButton;
    if (index < 0 || index >= int(request.buttons.size()))
        co_return request.dismissResult;
    co_return request.buttons[std::size_t(index)].result;
}

QCoro::Task<std::optional<QSet<QString>>> DialogPrompter::askLists(ListsPromptRequest request)
{
    auto* dialog = new ExportListsDialog(request);
    // The answer is read when the dialog closes: the navigator deletes it only after that.
    auto chosen = std::make_shared<std::optional<QSet<QString>>>();
    connect(dialog, &QDialog::finished, dialog, [dialog, chosen](int result) {
        if (result == QDialog::Accepted)
            *chosen = dialog->chosen();
    });
    const int answer = co_await openAppDialog(dialog);
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}
