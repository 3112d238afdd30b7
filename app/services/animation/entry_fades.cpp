/*
 * Runs card fades keyed by entry id. fadeOut() records a fade with a started clock and parks its
 * caller through FadeAwaiter. A shared 16 ms timer drives tick(), which marks fades that have run
 * past kFadeMs as finished, emits the repaint signals and resumes the parked coroutines. Finished
 * fades stay in the map and read opacity 0 until clear() drops them, so a recycled card still
 * draws faded until the write lands.
 */
#include "services/animation/entry_fades.h"

#include <algorithm>

namespace {

constexpr int kFrameMs = 16;

} // namespace

// Suspends until the entry's fade has finished.
struct EntryFades::FadeAwaiter {
    EntryFades* fades;
    QString entryId;

    // No wait is needed when the entry has no fade or its fade has already finished.
    bool await_ready() const
    {
        const auto found = fades->m_fades.constFind(entryId);
        return found == fades->m_fades.constEnd() || found->finished;
    }
    // Otherwise the handle is parked on the fade, and tick() resumes it.
    void await_suspend(std::coroutine_handle<> handle) { fades->m_fades[entryId].waiters.push_back(handle); }
    void await_resume() const {}
};

EntryFades::EntryFades(QObject* parent)
    : QObject(parent)
{
    m_frameTimer.setInterval(kFrameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &EntryFades::tick);
}

void EntryFades::setShownCheck(ShownCheck check)
{
    m_shownCheck = std::move(check);
}

QCoro::Task<void> EntryFades::fadeOut(QString entryId)
{
    auto found = m_fades.find(entryId);
    // A finished fade is replaced by a new one; a running fade is joined without restarting its
    // clock.
    if (found == m_fades.end() || found->finished) {
        // The shown check applies only when a new fade would start. An entry without a visible
        // card returns at once, with nothing recorded.
        if (m_shownCheck && !m_shownCheck(entryId))
            co_return;
        Fade fade;
        fade.elapsed.start();
        m_fades.insert(entryId, fade);
        Q_EMIT fadeChanged(entryId);
        // One timer serves all fades, so it is started only when it is idle.
        if (!m_frameTimer.isActive())
            m_frameTimer.start();
    }
    // Named, not a braced temporary in the co_await: g++ 12 destroys such a temporary twice, which
    // released the entry id's text one time too many.
    FadeAwaiter awaiter{this, entryId};
    co_await awaiter;
}

bool EntryFades::isFading(const QString& entryId) const
{
    return m_fades.contains(entryId);
}

double EntryFades::opacity(const QString& entryId) const
{
    const auto found = m_fades.constFind(entryId);
    if (found == m_fades.constEnd())
        return 1.0;
    if (found->finished)
        return 0.0;
    // Opacity falls linearly with elapsed time; for example, 200 ms into the fade gives 1 -
    // 200/800 = 0.75.
    return std::clamp(1.0 - double(found->elapsed.elapsed()) / kFadeMs, 0.0, 1.0);
}

void EntryFades::clear(const QString& entryId)
{
    const auto found = m_fades.find(entryId);
    // Only finished fades are dropped: removing a running one would lose its parked waiters.
    if (found != m_fades.end() && found->finished)
        m_fades.erase(found);
}

void EntryFades::tick()
{
    QStringList done;
    bool running = false;
    for (auto it = m_fades.begin(); it != m_fades.end(); ++it) {
        if (it->finished)
            continue;
        if (it->elapsed.elapsed() >= kFadeMs) {
            it->finished = true;
            done << it.key();
        } else {
            running = true;
            Q_EMIT fadeChanged(it.key());
        }
    }
    // The timer stops as soon as no fade is still running; a later fadeOut starts it again.
    if (!running)
        m_frameTimer.stop();
    // Finished ids are collected during the loop and their waiters resumed afterwards. A resumed
    // coroutine or signal handler may change m_fades, which would break the loop's iteration.
    for (const QString& entryId : done) {
        Q_EMIT fadeChanged(entryId);
        Q_EMIT fadeFinished(entryId);
        // The entry is looked up again because a handler of the signals above may already have
        // cleared it.
        const auto found = m_fades.find(entryId);
        if (found == m_fades.end())
            continue;
        // The list is emptied before any resume, so a waiter parked during a resume is not resumed
        // twice from this copy.
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(found->waiters, {});
        for (auto handle : waiters)
            handle.resume();
    }
}

QCoro::Task<void> fadeOutTogether(QPointer<EntryFades> fades, QSet<QString> ids)
{
    if (!fades)
        co_return;
    // Each fadeOut() call runs up to its first suspension, so every fade is started here even
    // though the returned tasks are not awaited.
    for (const QString& id : ids)
        fades->fadeOut(id);
    for (const QString& id : ids) {
        // The QPointer is checked on each pass because the fades object may be destroyed while an
        // earlier fade is awaited. An opacity of 0 means the fade is already finished, and
        // awaiting it again would start a new one.
        if (fades && fades->opacity(id) > 0.0)
            co_await fades->fadeOut(id);
    }
}
