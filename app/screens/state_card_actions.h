#pragma once

#include "widgets/card_actions.h"

#include <QPointer>

class AppState;
class EditorKey;

// The cards' actions on the application state's operations, for every page that shows cards. The state
// may be gone by the time a card asks: then nothing happens.
class StateCardActions : public CardActions {
public:
    StateCardActions(AppState* state, EditorKey* editorKey);

    // A done entry is not completed again.
    void complete(QWidget* context, const Occurrence& entry) override;
    void remove(QWidget* context, const Occurrence& entry) override;
    // A generated occurrence has no row to revive.
    void realive(QWidget* context, const Occurrence& entry) override;
    void open(QWidget* context, const Occurrence& entry) override;

private:
    QPointer<AppState> m_state;
    EditorKey* m_editorKey;
};
