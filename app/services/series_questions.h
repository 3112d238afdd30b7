#pragma once

#include "util/series_edits.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The editor's series questions, asked through the prompter. Closing one without a button counts as
// its Cancel.

// Two buttons: "Cancel" and the given one (detachFromSeries).
QCoro::Task<RepeatTaskDetachOrCancelAction> handleRepeatDetachOrCancel(QString buttonText, QString message,
                                                                       QString title);
// Three buttons: "Cancel", "Just this one." (detachFromSeries) and "Entire series." (entireSeries).
QCoro::Task<RepeatTaskDetachOrAllOrCancelAction> handleRepeatDetachOrAllOrCancel(QString message, QString title);
