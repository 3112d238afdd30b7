#pragma once

#include <QString>

class QLabel;
class QWidget;

// The pages' waiting and message states, alike on every page.

// An indeterminate bar centred in its holder, while a page waits for its first rows.
QWidget* makeProgressIndicator(const QString& objectName);
// A wrapped plain-text message centred on the page (empty, error and removed states).
QLabel* makeCentredText(const QString& objectName);
