#pragma once

#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>

// Opens a dialog through the app's navigator and resumes with its answer (dialog->answer(), read when it
// finished) once it has closed. Nothing when it was cancelled or dismissed, when there is no navigator,
// and when the dialog went away without finishing (its window was destroyed), so the caller always
// resumes exactly once. The caller checks after the await that its own view is still shown.
template <class Dialog>
class DialogAnswer {
public:
    using Answer = decltype(std::declval<Dialog&>().answer());

    explicit DialogAnswer(Dialog* dialog)
        : m_dialog(dialog)
    {
    }

    bool await_ready() const { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        Navigator* navigator = AppKeys::navigator();
        if (!navigator) {
            delete m_dialog;
            handle.resume();
            return;
        }
        // Shared: the dialog may be destroyed after this awaiter's coroutine has ended.
        auto done = std::make_shared<bool>(false);
        Dialog* dialog = m_dialog;
        QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, done, handle] {
            if (*done)
                return;
            *done = true;
            m_answer = dialog->answer();
            handle.resume();
        });
        QObject::connect(dialog, &QObject::destroyed, [done, handle] {
            if (*done)
                return;
            *done = true;
            handle.resume();
        });
        navigator->openDialog(dialog);
    }

    Answer await_resume() { return std::move(m_answer); }

private:
    Dialog* m_dialog;
    Answer m_answer{};
};

template <class Dialog>
QCoro::Task<typename DialogAnswer<Dialog>::Answer> askDialog(Dialog* dialog)
{
    co_return co_await DialogAnswer<Dialog>(dialog);
}
