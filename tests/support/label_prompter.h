#pragma once

// A prompter for tests that answers by the label of a button, in the order queued (a dismissal when
// none is queued), and records every question. A queued answer may first do something, as if it
// happened while the question was open.
//
//   LabelPrompter prompter;
//   prompter.queue("Entire series.");
//   prompter.queueLists({"list-1"});  // a choice of lists answers with these ids

#include "services/seams/prompter.h"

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

    // The next choice of lists answers these ids (none: dismissed; also when nothing is queued).
    void queueLists(std::optional<QSet<QString>> ids) { m_listAnswers.push_back(std::move(ids)); }
    const std::vector<ListsPromptRequest>& listsAsked() const { return m_listsAsked; }

    QCoro::Task<std::optional<QSet<QString>>> askLists(ListsPromptRequest request) override
    {
        m_listsAsked.push_back(request);
        if (m_listAnswers.empty())
            co_return std::nullopt;
        std::optional<QSet<QString>> answer = std::move(m_listAnswers.front());
        m_listAnswers.pop_front();
        co_return answer;
    }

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
    std::deque<std::optional<QSet<QString>>> m_listAnswers;
    std::vector<ListsPromptRequest> m_listsAsked;
};
