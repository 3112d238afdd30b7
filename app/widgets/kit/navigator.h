#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class BottomSheet;
class DialogModality;
class ModalOverlay;
class QDialog;
class QRect;
class QStackedWidget;
class QWidget;

// The app's one navigator: a stack of full pages, plus the bookkeeping of the dialogs and modal overlays
// (sheets, drawers) open above them. Owned by the root view.
//
// Awaiting a dialog or a sheet: the caller connects to its finished / closed signal and reads the answer
// there. The caller must be an object that outlives the dialog (an operation object owned by the
// application state, never a coroutine of a widget that may be deleted meanwhile). Dialogs and sheets
// handed to the navigator are deleted after they have closed, so the signal is always delivered first.
class Navigator : public QObject {
    Q_OBJECT
public:
    // host: the main window's root widget. The page stack becomes its child, filling it through a layout
    // when the host has none; sheets are laid over the host; dialogs are parented to its window.
    explicit Navigator(QWidget* host, QObject* parent = nullptr);
    ~Navigator() override;

    QWidget* host() const { return m_host; }
    QStackedWidget* pageStack() const { return m_stack; }

    // Shows page on top of the stack; the navigator owns it from now on.
    void push(QWidget* page);
    // Removes and deletes the top page. The first page is never popped: returns false then.
    bool pop();
    // Closes every dialog and sheet opened through the navigator and pops every page above the first one.
    void popUntilFirst();
    // Closes every dialog opened through the navigator as Escape does (one that may not be dismissed
    // stays).
    void closeDialogs();
    QWidget* currentPage() const;
    int depth() const;

    // Shows dialog modal over the main window (never exec()): the window below takes no input, and a
    // click on it dismisses the dialog as Escape does. It is a dialog of the main window: kept above it,
    // centred on it wherever the window moves, without the window manager's frame (no minimize or
    // maximize). Once it has closed the
    // keyboard goes back to the widget that had it (or to the dialog below), whether or not a window
    // manager activates the window again. The navigator owns it and deletes it after its finished signal.
    void openDialog(QDialog* dialog);
    // Opens a sheet that was made over host(); the navigator owns it and deletes it once it has closed.
    void openSheet(BottomSheet* sheet);
    // Closes sheet when it is still open; a sheet already closed (or deleted) is left alone, and no other
    // sheet is touched.
    static void closeSheet(BottomSheet* sheet);
    // Counts overlay as modal while it is open (drawers; openSheet tracks its sheet itself).
    void track(ModalOverlay* overlay);

    // A dialog, sheet or drawer is open above the pages.
    bool hasModalOpen() const;
    int openDialogCount() const;

signals:
    void pagePushed(QWidget* page);
    // The page has left the stack; it is deleted later, so its result can still be read here.
    void pagePopped(QWidget* page);
    void depthChanged(int depth);
    void modalOpenChanged(bool anyOpen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void removeTop();
    // The part of the window (on its screen) that a dialog may cover.
    QRect dialogRoom() const;
    // Sizes a dialog about to open to its content and the room the window gives it.
    void fit(QDialog* dialog) const;
    // Centres an open dialog on the window, within the window's screen.
    void centre(QDialog* dialog) const;
    void updateModalState();

    struct TrackedOverlay {
        ModalOverlay* overlay;
        bool open;
    };

    void setOverlayOpen(const ModalOverlay* overlay, bool open);
    // The widget that has the keyboard in the app's windows now, or the one that had it last in the top
    // dialog or the main window.
    QWidget* currentFocus() const;
    // A turn after the last dialog closed, unless another one opened meanwhile.
    void restoreFocus();

    // What is open above the pages. An object leaves these lists in its destroyed signal and is never
    // called (nor cast) there: that signal comes from the base class destructors, when the dialog or
    // overlay part of the object is gone already. So an overlay's open state is kept here, from its signal.
    QWidget* m_host;
    QStackedWidget* m_stack;
    DialogModality* m_modality;
    QList<QDialog*> m_dialogs; // opened and not yet finished
    QList<TrackedOverlay> m_overlays;
    QList<BottomSheet*> m_sheets;
    bool m_modalOpen = false;
    // Where the keyboard goes when each open dialog closes; and, from a dialog's close until the turn
    // after, where it is going (a dialog opened meanwhile takes it over).
    QHash<QDialog*, QPointer<QWidget>> m_returnFocus;
    QPointer<QWidget> m_focusToRestore;
    bool m_restorePending = false;
};
