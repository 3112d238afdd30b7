#pragma once

// A prompter for tests that answers by the label of a button, in the order queued (a dismissal when
// none is queued), and records every question. A queued answer may first do something, as if it
// happened while the question was open.
//
//   LabelPrompter prompter;
//   prompter.queue("Entire series.");

#include "services/prompter.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class LabelPrompter : public Prompter {
public:
    LabelPrompter() { Prompter::install(this); }
    ~LabelPrompter() override { Prompter::install(nullptr); }

    void queue(QString label, std::function<void()> meanwhile = {})
    {
        m_answers.push_back({std::move(label), std::move(meanwhile)});
    }
    void queueDismissal() { m_answers.push_back({std::nullopt, {}}); }
    const std::vector<PromptRequest>& asked() const { return m_asked; }

    QCoro::Task<int> ask(PromptRequest request) override
    {
        m_asked.push_back(request);
        if (m_answers.empty())
            co_return request.dismissResult;
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        if (answer.meanwhile)
            answer.meanwhile();
        if (!answer.label)
            co_return request.dismissResult;
        for (const PromptButton& button : request.buttons) {
            if (button.label == *answer.label)
                co_return button.result;
        }
        ADD_FAILURE() << "\"" << request.title.toStdString() << "\" has no button " << answer.label->toStdString();
        co_return request.dismissResult;
    }

private:
    struct Answer {
        std::optional<QString> label;
        std::function<void()> meanwhile;
    };
    std::deque<Answer> m_answers;
    std::vector<PromptRequest> m_asked;
};
