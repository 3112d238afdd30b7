#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// The text fields of the account page and its dialogs: a label above, a helper line below.

// A column of label, field and (when given) helper text; the field keeps its parent-less ownership until
// the column takes it.
QWidget* labelledField(const QString& label, QLineEdit* field, const QString& helper = {});

// An eye button at the field's end that shows or hides the password ("Show password" / "Hide password").
// The field starts hidden.
void addPasswordToggle(QLineEdit* field, const QString& toggleObjectName);

// A plain-text line in the error colour (or the normal text colour), hidden while empty.
QLabel* messageLine(const QString& objectName);
void setMessage(QLabel* line, const QString& text, bool isError = true);
