#pragma once

// A prompter for tests: installs itself, answers with queued results (a dismissal when the queue is
// empty) and records every question, so flows with modal questions run without a window.
//
//   QueuedPrompter prompter;
//   prompter.queue(int(TaskCompleteAction::completeThis));
//   runTask(operation());
//   EXPECT_EQ(prompter.asked().front().title, "Repeating item");

#include "services/seams/prompter.h"

#include <deque>
#include <optional>

class QueuedPrompter : public Prompter {
public:
    QueuedPrompter() { Prompter::install(this); }
    ~QueuedPrompter() override { Prompter::install(nullptr); }

    // The next question answers result.
    void queue(int result) { m_answers.push_back(result); }
    // The next question is closed without a button.
    void queueDismissal() { m_answers.push_back(std::nullopt); }

    const std::vector<PromptRequest>& asked() const { return m_asked; }

    QCoro::Task<int> ask(PromptRequest request) override
    {
        m_asked.push_back(request);
        std::optional<int> answer;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        co_return answer.value_or(request.dismissResult);
    }

private:
    std::deque<std::optional<int>> m_answers;
    std::vector<PromptRequest> m_asked;
};
