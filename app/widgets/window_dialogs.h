#pragma once

#include "services/seams/app_dialogs.h"

// The app's dialogs shown through the window's navigator (see app_messages.h).
class WindowDialogs : public AppDialogs {
public:
    QCoro::Task<void> message(QString title, QString text) override;
    QCoro::Task<void> overwritten(QStringList titles) override;
};
