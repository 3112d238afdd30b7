/*
 * Implements AppDialogs by awaiting the matching helper from app_messages.h, moving each argument
 * into it.
 */
#include "widgets/window_dialogs.h"

#include "widgets/app_messages.h"

QCoro::Task<void> WindowDialogs::message(QString title, QString text)
{
    co_await showAppDialog(std::move(title), std::move(text));
}

QCoro::Task<void> WindowDialogs::overwritten(QStringList titles)
{
    co_await showOverwrittenDialog(std::move(titles));
}
