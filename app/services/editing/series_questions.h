#pragma once

#include "operations/series_edits.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// The editor's series questions, asked through the prompter. Closing one without a button (Escape, a
// click outside it) gives no answer, which a caller may treat apart from "Cancel".

// Two buttons: "Cancel" and the given one (detachFromSeries).
QCoro::Task<std::optional<RepeatTaskDetachOrCancelAction>> handleRepeatDetachOrCancel(QString buttonText,
                                                                                      QString message, QString title);
// Three buttons: "Cancel", "Just this one." (detachFromSeries) and "Entire series." (entireSeries).
QCoro::Task<std::optional<RepeatTaskDetachOrAllOrCancelAction>> handleRepeatDetachOrAllOrCancel(QString message,
                                                                                                QString title);
