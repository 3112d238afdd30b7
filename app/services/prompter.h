#pragma once

#include "domain/kinds.h"

#include <QString>

#include <optional>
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
    std::optional<ListKind> listType;
    // Drawn as a filled tonal button: the choice the question stresses.
    bool tonal = false;
    // Drawn in red: the choice destroys something.
    bool destructive = false;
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

// The one seam for every question the user is asked. The app installs the dialog-backed prompter at
// start; tests install one that hands back queued answers and records the questions.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual QCoro::Task<int> ask(PromptRequest request) = 0;

    // The installed prompter; never null after start (until then, questions are dismissed).
    static Prompter& instance();
    static void install(Prompter* prompter);
};
