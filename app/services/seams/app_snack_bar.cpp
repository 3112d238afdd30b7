/*
 * Keeps one process-wide sink in a function-local static; show forwards to it only when one is
 * set, and install replaces it.
 */
#include "services/seams/app_snack_bar.h"

namespace {

AppSnackBar::Sink& installedSink()
{
    static AppSnackBar::Sink sink;
    return sink;
}

} // namespace

void AppSnackBar::show(const QString& text, bool isError, int durationMs)
{
    if (installedSink())
        installedSink()(text, isError, durationMs);
}

void AppSnackBar::install(Sink sink)
{
    installedSink() = std::move(sink);
}

bool AppSnackBar::hasSink()
{
    return bool(installedSink());
}
