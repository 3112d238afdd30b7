#include "widgets/dialog_prompter.h"

#include "widgets/kit/app_dialog.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"

#include <QPointer>
#include <QPushButton>

#include <coroutine>

namespace {

// Suspends until the dialog reports its result; the connection is made before the dialog opens.
struct DialogAnswer {
    AppDialog* dialog;
    int dismissResult;
    int result = 0;

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QObject::connect(dialog, &QDialog::finished, dialog, [this, handle](int r) {
            result = r;
            handle.resume();
        });
        if (Navigator* navigator = AppKeys::navigator()) {
            navigator->openDialog(dialog);
        } else {
            delete dialog;
            result = dismissResult;
            handle.resume();
        }
    }
    int await_resume() const { return result; }
};

// QDialog::Rejected stands for "dismissed"; buttons answer their index plus one.
constexpr int kFirstButton = 1;

} // namespace

DialogPrompter::DialogPrompter(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<int> DialogPrompter::ask(PromptRequest request)
{
    auto* dialog = new AppDialog(request.title);
    dialog->setObjectName(QStringLiteral("promptDialog"));
    if (!request.text.isEmpty())
        dialog->addText(request.text);
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        const PromptButton& button = request.buttons[i];
        dialog->addButton(button.label, kFirstButton + int(i), QStringLiteral("promptButton%1").arg(i), button.isDefault);
    }
    const int answer = co_await DialogAnswer{dialog, request.dismissResult};
    const int index = answer - kFirstButton;
    if (index < 0 || index >= int(request.buttons.size()))
        co_return request.dismissResult;
    co_return request.buttons[std::size_t(index)].result;
}
