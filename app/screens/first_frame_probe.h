#pragma once

// The start-up benchmark's measuring hook. Under BRAMBLEWORX_BENCH_EXIT_AFTER_FIRST_FRAME the app prints
// BRAMBLEWORX_FIRST_FRAME_EPOCH_MS=<ms since 1970> on stderr and quits once a frame on screen holds the
// shown list: its cards, or the words of an empty list. Otherwise nothing happens.
namespace FirstFrameProbe {

// Whether the hook is on: screens skip their checks when it is not.
bool isRequested();
// A paint pass has drawn the shown list: once, after it reaches the screen, print the time and quit.
void listDrawn();

} // namespace FirstFrameProbe
