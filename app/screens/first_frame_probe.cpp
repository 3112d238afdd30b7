/*
 * Reads the benchmark switch from the environment once. On the first reported list paint it queues
 * one task that prints the wall-clock milliseconds on stderr and ends the event loop with status
 * 0.
 */
#include "screens/first_frame_probe.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace FirstFrameProbe {

bool isRequested()
{
    static const bool requested = qEnvironmentVariableIsSet("BRAMBLEWORX_BENCH_EXIT_AFTER_FIRST_FRAME");
    return requested;
}

void listDrawn()
{
    // Later paint passes return here, so only one exit is ever queued.
    static bool scheduled = false;
    if (!isRequested() || scheduled)
        return;
    scheduled = true;
    // After this paint pass has drawn the list and reached the screen.
    QTimer::singleShot(0, qApp, [] {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        std::fprintf(stderr, "BRAMBLEWORX_FIRST_FRAME_EPOCH_MS=%lld\n", static_cast<long long>(ms));
        std::fflush(stderr);
        QCoreApplication::exit(0);
    });
}

} // namespace FirstFrameProbe
