#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <stdexcept>

// Where a long piece of work on another thread stands, and whether it should stop: the worker counts
// what it has done against what it knows of the whole, and the window's thread reads both to show the
// progress and asks it to stop (the end of the run). Every member may be used from any thread.
class WorkProgress {
public:
    // What the worker throws from advance() once stopping was asked for.
    class Stopped : public std::runtime_error {
    public:
        Stopped()
            : std::runtime_error("The work was stopped")
        {
        }
    };

    // The size of the whole (0: not known yet), and what is done of it.
    void setTotal(qint64 total) { m_total.store(total, std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }

    // Counts `units` more done; throws Stopped when stopping was asked for. Called by the worker between
    // pieces of its work, so that a stop takes effect within one piece.
    void advance(qint64 units);
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }

    // Called on the worker's thread at every advance(), with the work's progress (tests hold the worker
    // there); an empty function removes it.
    using StepHook = std::function<void(const WorkProgress& progress)>;
    static void setStepHook(StepHook hook);

private:
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_stop{false};
};

// Tells a WorkProgress of the rows a long run has gone through, one step of kRowsPerStep rows at a time:
// no shared counter touched for every row, and a stop still takes effect within one step. Without a
// progress it counts nothing.
class ProgressSteps {
public:
    static constexpr int kRowsPerStep = 1024;

    explicit ProgressSteps(WorkProgress* progress)
        : m_progress(progress)
    {
    }

    // One more row, one unit of the whole.
    void row()
    {
        if (m_progress && ++m_sinceStep == kRowsPerStep) {
            m_progress->advance(m_sinceStep);
            m_sinceStep = 0;
        }
    }

    // One more row of a read in rowid order, whose whole is the highest rowid: the rowids passed count.
    void rowAt(qint64 rowid)
    {
        if (m_progress && ++m_sinceStep == kRowsPerStep) {
            m_progress->advance(rowid - m_counted);
            m_counted = rowid;
            m_sinceStep = 0;
        }
    }

private:
    WorkProgress* m_progress;
    int m_sinceStep = 0;
    qint64 m_counted = 0;
};
