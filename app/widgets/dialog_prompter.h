#pragma once

#include "services/seams/prompter.h"

#include <QObject>

// Asks through the app's dialogs, opened by the navigator. Owned by the root view; it outlives every
// dialog it opens, so awaiting a dialog's answer never waits on a widget that may be gone.
class DialogPrompter : public QObject, public Prompter {
    Q_OBJECT
public:
    explicit DialogPrompter(QObject* parent = nullptr);
    QCoro::Task<int> ask(PromptRequest request) override;
    QCoro::Task<std::optional<QSet<QString>>> askLists(ListsPromptRequest request) override;
};
