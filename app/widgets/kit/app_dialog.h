#pragma once

#include <QDialog>

#include <functional>
#include <utility>

class QLabel;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The app's dialog frame: a title, a body, and buttons at the bottom end. Open it through
// Navigator::openDialog (never exec()) and read the answer in a slot of finished(int result): a button's
// result, or QDialog::Rejected (0) when it was dismissed or its Cancel was pressed. The slot belongs to an
// object that outlives the dialog; the navigator deletes the dialog after finished. All texts are plain.
class AppDialog : public QDialog {
    Q_OBJECT
public:
    explicit AppDialog(const QString& title, QWidget* parent = nullptr);

    // A paragraph of plain text; a long one scrolls.
    QLabel* addText(const QString& text);
    // Takes ownership.
    void addBodyWidget(QWidget* widget);
    // A button that closes the dialog with result (QDialog::Rejected for Cancel and its kin). Buttons are
    // laid out in the order added. Enter on a focused button presses it; elsewhere in the dialog, Enter
    // presses the button with isDefault (while enabled), if there is one.
    QPushButton* addButton(const QString& text, int result, const QString& objectName = {}, bool isDefault = false);

    // Draws a button as a filled tonal one: the choice a question stresses.
    static void makeTonal(QPushButton* button);
    // Draws a button's text in red: a choice that destroys something.
    static void makeDestructive(QPushButton* button);

    // Escape and the window's close button dismiss the dialog (on by default).
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    // A click outside the dialog, in the app's window, dismisses it too (on by default; only while it is
    // dismissible). Off for a dialog that holds what the user typed and has a Cancel of its own.
    void setClosesOnClickOutside(bool closes) { m_closesOnClickOutside = closes; }
    bool closesOnClickOutside() const { return m_closesOnClickOutside; }

    // A message with buttons given as (text, result) pairs, in order; the first one has the focus.
    static AppDialog* message(const QString& title, const QString& text, const QList<std::pair<QString, int>>& buttons);

public slots:
    void reject() override;

protected:
    // Its own surface and edge: without a window manager's frame it still stands out from what is below.
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_body;
    QHBoxLayout* m_buttons;
    bool m_dismissible = true;
    bool m_closesOnClickOutside = true;
};

// A dialog with one text field whose accepting button (result QDialog::Accepted) is enabled only while
// the predicate holds for the field's text; Enter in the field accepts only then.
class TextInputDialog : public AppDialog {
    Q_OBJECT
public:
    // An empty cancelText gives no Cancel button.
    TextInputDialog(const QString& title, const QString& initialText, const QString& hint, const QString& acceptText,
                    const QString& cancelText = {}, QWidget* parent = nullptr);

    // Re-evaluated on every change of the text; by default the trimmed text must not be empty.
    void setAcceptPredicate(std::function<bool(const QString&)> canAccept);
    QString text() const;
    QLineEdit* field() const { return m_field; }
    QPushButton* acceptButton() const { return m_accept; }

private:
    void updateAccept();

    QLineEdit* m_field;
    QPushButton* m_accept;
    std::function<bool(const QString&)> m_canAccept;
};
