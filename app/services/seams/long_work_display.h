#pragma once

#include "domain/work_progress.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

// Long work the user asked for (a backup, a restore, an export) shown while it runs: a line of text and,
// once its size is known, how far it has come. The root view installs the display; without one nothing is
// shown. Tests install a recorder.
class LongWorkDisplay {
public:
    struct Work {
        QString text; // "Saving the backup…"
        std::shared_ptr<const WorkProgress> progress;
        // The rest of the window takes no input meanwhile (a restore replaces everything it shows).
        bool blocksInput = false;
    };
    // Shows the work and returns what ends its showing.
    using Sink = std::function<std::function<void()>(const Work& work)>;

    // Shown from now until it goes out of scope.
    class Showing {
    public:
        Showing() = default;
        explicit Showing(std::function<void()> end)
            : m_end(std::move(end))
        {
        }
        Showing(Showing&& other) noexcept
            : m_end(std::exchange(other.m_end, {}))
        {
        }
        Showing& operator=(Showing&& other) noexcept
        {
            end();
            m_end = std::exchange(other.m_end, {});
            return *this;
        }
        ~Showing() { end(); }
        void end()
        {
            if (auto ending = std::exchange(m_end, {}))
                ending();
        }

    private:
        std::function<void()> m_end;
    };

    static Showing show(Work work);
    static void install(Sink sink);
};
