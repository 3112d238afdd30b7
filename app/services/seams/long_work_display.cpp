/*
 * Keeps the installed sink in a function-local static; show passes the work to it and wraps the
 * returned ending in a Showing, which is empty when no sink is installed.
 */
#include "services/seams/long_work_display.h"

namespace {

LongWorkDisplay::Sink& installedSink()
{
    static LongWorkDisplay::Sink sink;
    return sink;
}

} // namespace

LongWorkDisplay::Showing LongWorkDisplay::show(Work work)
{
    if (!installedSink())
        return Showing();
    return Showing(installedSink()(work));
}

void LongWorkDisplay::install(Sink sink)
{
    installedSink() = std::move(sink);
}
