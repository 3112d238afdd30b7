#pragma once

#include <qcoro/qcorotask.h>

// Starts work that nobody awaits (the caller goes on at once). A failure ends that work silently, as
// background work does; work that must tell the user catches its own failures and reports them.
void runDetached(QCoro::Task<void> task);
