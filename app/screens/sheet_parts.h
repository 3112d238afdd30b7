#pragma once

// Pieces shared by the editor sheets: the drag handle at their top, the scrolling area below their
// button row, whose height follows the window, and how they close.

#include "services/seams/prompter.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>

// The small grey handle at the top of a sheet (36 by 5, rounded).
class SheetDragHandle : public QWidget {
public:
    explicit SheetDragHandle(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The content below a sheet's button row: as tall as its widget wants, at most sheetContentHeightLimit
// of the window's height; it scrolls beyond that. It asks again whenever its widget's layout changes.
class SheetContentScrollArea : public QScrollArea {
public:
    explicit SheetContentScrollArea(QWidget* parent = nullptr);

    void setContent(QWidget* content);
    // Room kept below the content for the parts it may show later, so the sheet need not grow then.
    void setReservedHeight(int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_reserved = 0;
};

// At the first show of an editor sheet's content: Escape and a tap on the dimmed background call close,
// as the Close button does, so that nothing typed is lost unasked; once shown, focus gives the keyboard
// to what should have it.
void startEditorSheet(QWidget* content, std::function<void()> close, std::function<void()> focus);

// Asks the question; its answer reaches `answered` only while `owner` is there. A question that fails
// counts as dismissed.
void askThen(QObject* owner, PromptRequest request, std::function<void(int answer)> answered);

// The answer to an editor sheet's "Unsaved changes" question.
enum class UnsavedChoice { cancel, dontSave, save };
// Asks it; the answer reaches `answered` only while `owner` is there. A question that fails, or is
// dismissed, is Cancel.
void askUnsavedChanges(QObject* owner, std::function<void(UnsavedChoice)> answered);
