/*
 * Keeps the gate's counters in one Gate object on the window's thread and hands them out as
 * move-only tokens. write() waits on the changed signal until no restore holds or waits, then
 * counts a pass. restore() counts itself as waiting at once, so writes asked for later queue
 * behind it, and waits until the passes and any other hold have ended. Each token's release undoes
 * its count at most once and schedules a wake-up. A hold marked replacedStore() raises
 * restoresDone, which writes compare against the value they noted when they read.
 */
#include "services/work/store_write_gate.h"

#include <QMetaObject>
#include <QObject>

#include <qcoro/qcorosignal.h>

#include <utility>

namespace {

// The gate's state, on the window's thread. Waiters are woken a turn after a change, never inside the
// destructor of the pass or hold that ended: a woken write then runs on its own, not within another's
// epilogue.
class Gate : public QObject {
    Q_OBJECT

public:
    int passes = 0;
    int restoresWaiting = 0;
    bool held = false;
    int restoresDone = 0;

    bool restoring() const { return held || restoresWaiting > 0; }

    void changedLater()
    {
        // Coalesces wake-ups: any number of changes before the queued call runs emit changed only
        // once.
        if (std::exchange(m_wakePending, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before emitting, so a change made while waiters run queues a fresh
                // wake-up instead of being swallowed.
                m_wakePending = false;
                emit changed();
            },
            Qt::QueuedConnection);
    }

signals:
    void changed();

private:
    bool m_wakePending = false;
};

Gate& gate()
{
    static Gate state;
    return state;
}

// A restore counts as waiting from its request until it holds the gate, or until its coroutine goes.
struct WaitingRestore {
    WaitingRestore() { ++gate().restoresWaiting; }
    ~WaitingRestore()
    {
        --gate().restoresWaiting;
        // Wakes the writes that were waiting only because this restore was.
        gate().changedLater();
    }
    WaitingRestore(const WaitingRestore&) = delete;
    WaitingRestore& operator=(const WaitingRestore&) = delete;
};

} // namespace

QCoro::Task<StoreWriteGate::WritePass> StoreWriteGate::write()
{
    Gate& state = gate();
    // A loop, not one wait: changed fires on every release, and another restore may still hold or
    // wait when this write is woken.
    while (state.restoring())
        co_await qCoro(&state, &Gate::changed);
    ++state.passes;
    co_return WritePass(true);
}

QCoro::Task<StoreWriteGate::RestoreHold> StoreWriteGate::restore()
{
    Gate& state = gate();
    {
        // The scope closes after held is set, so restoring() stays true across the hand-over from
        // waiting to holding and no write slips in between.
        const WaitingRestore waiting;
        // Restores queue one behind another: each waits for an earlier hold as well as for the
        // passes to drain.
        while (state.held || state.passes > 0)
            co_await qCoro(&state, &Gate::changed);
        state.held = true;
    }
    co_return RestoreHold(true);
}

bool StoreWriteGate::restoring()
{
    return gate().restoring();
}

int StoreWriteGate::restoresDone()
{
    return gate().restoresDone;
}

void StoreWriteGate::requireNoRestoreSince(int noted)
{
    // Example: a write notes 3, then a restore commits and releases, making restoresDone 4; the
    // check throws although no restore is under way now.
    if (gate().restoresDone != noted)
        throw RestoredMeanwhile();
}

void StoreWriteGate::requireNoRestore()
{
    if (gate().restoring())
        throw RestoreUnderway();
}

StoreWriteGate::WritePass::WritePass(WritePass&& other) noexcept
    : m_held(std::exchange(other.m_held, false))
{
}

StoreWriteGate::WritePass& StoreWriteGate::WritePass::operator=(WritePass&& other) noexcept
{
    // Releases this pass's own count before taking over the other's; self-assignment is skipped so
    // a held pass isn't released and then kept as held.
    if (this != &other) {
        release();
        m_held = std::exchange(other.m_held, false);
    }
    return *this;
}

StoreWriteGate::WritePass::~WritePass()
{
    release();
}

void StoreWriteGate::WritePass::release()
{
    // The exchange makes release run once: a moved-from or already released pass changes nothing.
    if (!std::exchange(m_held, false))
        return;
    // Only the last pass wakes, since only a restore waits for the passes to reach zero.
    if (--gate().passes == 0)
        gate().changedLater();
}

StoreWriteGate::RestoreHold::RestoreHold(RestoreHold&& other) noexcept
    : m_held(std::exchange(other.m_held, false))
    , m_replaced(std::exchange(other.m_replaced, false))
{
}

StoreWriteGate::RestoreHold& StoreWriteGate::RestoreHold::operator=(RestoreHold&& other) noexcept
{
    if (this != &other) {
        release();
        m_held = std::exchange(other.m_held, false);
        m_replaced = std::exchange(other.m_replaced, false);
    }
    return *this;
}

StoreWriteGate::RestoreHold::~RestoreHold()
{
    release();
}

void StoreWriteGate::RestoreHold::release()
{
    if (!std::exchange(m_held, false))
        return;
    Gate& state = gate();
    state.held = false;
    // Only a committed restore counts, so writes whose noted value predates a restore that didn't
    // commit still go through.
    if (std::exchange(m_replaced, false))
        ++state.restoresDone;
    // Always wakes, since both writes and a queued restore wait on held.
    state.changedLater();
}

RestoredMeanwhile::RestoredMeanwhile()
    : std::runtime_error(text().toStdString())
{
}

QString RestoredMeanwhile::text()
{
    return QStringLiteral("A backup was restored meanwhile, so this change was not saved.");
}

RestoreUnderway::RestoreUnderway()
    : std::runtime_error(text().toStdString())
{
}

QString RestoreUnderway::text()
{
    return QStringLiteral("A backup is being restored: try again once it has finished.");
}

#include "store_write_gate.moc"
