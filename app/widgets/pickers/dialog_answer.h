#pragma once

#include "widgets/app_messages.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

// Opens a picker dialog through the app's navigator and completes with its answer (dialog->answer(),
// read when it finished) once it has closed. Nothing when it was cancelled, dismissed or destroyed
// unanswered, and when there is no navigator. The caller checks after the await that its own view is
// still shown.
template <class Dialog>
auto askDialog(Dialog* dialog) -> QCoro::Task<decltype(dialog->answer())>
{
    using Answer = decltype(dialog->answer());
    // Read as the dialog finishes: it is gone by the time the wait is over.
    auto answer = std::make_shared<Answer>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer] { *answer = dialog->answer(); });
    co_await openAppDialog(dialog);
    co_return std::move(*answer);
}
