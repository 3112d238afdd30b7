/*
 * Shows snack bars one after another from a single process-wide queue. show() appends a message
 * and starts showNext() only when nothing is showing. showNext() pops the front message, displays
 * it through AppSnackBar and arms a one-shot timer for that message's duration. The timer calls
 * showNext() again, so the chain runs until the queue is empty and showing drops back to false.
 */
#include "services/snack_bar_queue.h"

#include <QTimer>

#include <deque>

namespace {

struct Message {
    QString text;
    bool isError = false;
    int durationMs = 0;
};

struct Queue {
    std::deque<Message> waiting;
    bool showing = false;
    // Bumped by clear(), so that a timer of a forgotten message does nothing.
    int generation = 0;
};

Queue& queue()
{
    static Queue q;
    return q;
}

void showNext()
{
    Queue& q = queue();
    if (q.waiting.empty()) {
        q.showing = false;
        return;
    }
    const Message next = std::move(q.waiting.front());
    q.waiting.pop_front();
    q.showing = true;
    AppSnackBar::show(next.text, next.isError, next.durationMs);
    const int generation = q.generation;
    QTimer::singleShot(next.durationMs, [generation] {
        if (queue().generation == generation)
            showNext();
    });
}

} // namespace

void SnackBarQueue::show(const QString& text, bool isError, int durationMs)
{
    Queue& q = queue();
    q.waiting.push_back(Message{text, isError, durationMs});
    // While a message is showing, the new one only waits; the running timer chain reaches it in
    // turn.
    if (!q.showing)
        showNext();
}

void SnackBarQueue::clear()
{
    Queue& q = queue();
    q.waiting.clear();
    q.showing = false;
    ++q.generation;
}
