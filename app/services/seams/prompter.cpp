#include "services/seams/prompter.h"

namespace {

// Before the app installs its prompter nobody can answer: every question counts as dismissed.
class DismissingPrompter : public Prompter {
public:
    QCoro::Task<int> ask(PromptRequest request) override { co_return request.dismissResult; }
};

Prompter*& installed()
{
    static Prompter* prompter = nullptr;
    return prompter;
}

} // namespace

QCoro::Task<std::optional<QSet<QString>>> Prompter::askLists(ListsPromptRequest)
{
    co_return std::nullopt;
}

Prompter& Prompter::instance()
{
    static DismissingPrompter dismissing;
    return installed() ? *installed() : dismissing;
}

void Prompter::install(Prompter* prompter)
{
    installed() = prompter;
}
