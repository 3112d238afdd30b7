#pragma once

#include "domain/kinds.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

// One button of a question: its label and the answer it gives.
struct PromptButton {
    QString label;
    int result = 0;
    // Has the keyboard focus when the question opens; without one marked, the first button has it.
    // Questions have no default button: Enter answers with the focused button.
    bool initialFocus = false;
    // A list to pick ("todo", "memo", "bucket", ...): shown as a row with its list type's icon, above the
    // other buttons.
    std::optional<ListKind> listType = std::nullopt;
    // Drawn as a filled tonal button: the choice the question stresses.
    bool tonal = false;
    // Drawn in red: the choice destroys something.
    bool destructive = false;
    // One of the options of a simple dialog: a full-width row above the other buttons.
    bool option = false;
    // Shown but not pressable: the choice exists, and there is nothing to do with it now.
    bool disabled = false;
};

// A modal question: a title, a plain-text body and buttons. Closing it without a button (Escape, a tap
// outside) answers dismissResult, which callers map to their Cancel (or tell apart from it). A question
// that is not dismissible is closed only by its buttons (dismissResult then comes only when nobody can
// answer at all).
struct PromptRequest {
    QString title;
    QString text;
    std::vector<PromptButton> buttons;
    int dismissResult = 0;
    bool dismissible = true;
};

// A choice of some of several lists, each a check box (all ticked at first) under a three-state
// "Select all / none"; the accepting button is enabled only while at least one list is ticked.
struct ListsPromptRequest {
    QString title;
    std::vector<std::pair<QString, QString>> lists; // id and title, in the order shown
    QString acceptLabel;
};

// The one seam for every question the user is asked. The app installs the dialog-backed prompter at
// start; tests install one that hands back queued answers and records the questions.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual QCoro::Task<int> ask(PromptRequest request) = 0;
    // The ids of the lists ticked when the accepting button was pressed (never empty); none when the
    // question was cancelled or dismissed. Unless a prompter can ask it, it is dismissed.
    virtual QCoro::Task<std::optional<QSet<QString>>> askLists(ListsPromptRequest request);

    // The installed prompter; never null after start (until then, questions are dismissed).
    static Prompter& instance();
    static void install(Prompter* prompter);
};
