#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class DialogScrim;
class QDialog;
class QWidget;

// Keeps the navigator's dialogs modal the way the app's dialogs behave: while one is open, the main
// window and the dialogs below the top one take no input, and a click on them (outside the top dialog,
// inside the app's windows) dismisses the top dialog as Escape does (QDialog::reject, which a dialog
// that may not be dismissed ignores), unless it is an AppDialog that stays on such a click. Qt's own
// window modality would drop such a click unseen, so the dialogs are shown without it and this filter
// blocks the input instead. While a dialog is open the window's page is dimmed behind it.
class DialogModality : public QObject {
    Q_OBJECT
public:
    // host: a widget of the window the dialogs stand over (read when needed: it may be placed in its
    // window later).
    explicit DialogModality(QWidget* host, QObject* parent = nullptr);
    ~DialogModality() override;

    // The dialog has just been shown; it is the top one until a later one comes, and is forgotten once
    // it is hidden or destroyed.
    void push(QDialog* dialog);
    // The dialog that takes input now, or null.
    QDialog* top() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // window belongs to the app and is not the top dialog (or a popup of it).
    bool isBlocked(const QWidget* window, const QDialog* top) const;
    // Forgets the dialogs hidden meanwhile.
    void prune();
    // After a dialog left: no press outside pending, and no filter (nor dimmed page) once none is left.
    void released();
    void showScrim();

    QPointer<QWidget> m_host;
    // A dialog leaves this list when it finishes (or, hidden, when another one does) and when it is
    // destroyed: the pointers here are always alive.
    QList<QDialog*> m_dialogs;
    QPointer<DialogScrim> m_scrim;
    bool m_filtering = false;
    bool m_pressOutside = false;
};
