#pragma once

class QWidget;
struct Occurrence;

// What a card's swipe panes and tap do. The operations behind them belong to objects that outlive every
// view (the application state's), so a write started from a card is not lost when the card is recycled,
// scrolled away or its list is switched: a card only asks, with a copy of its entry, and forgets.
// context is the view the card stands in (the list view, the done page), for questions and animations;
// it may be gone by the time an operation awaits something.
//
// A card given no CardActions offers no swipe panes, and a tap on it opens nothing; one whose actions
// cannot complete, delete and re-alive yet offers no panes either.
class CardActions {
public:
    virtual ~CardActions() = default;

    // Whether complete, delete and re-alive are there: the swipe panes are offered only then.
    virtual bool offersPanes() const { return true; }

    // "Complete": the scope question for series items, the animation, the entry's fade, the write.
    virtual void complete(QWidget* context, const Occurrence& entry) = 0;
    // "Delete": likewise.
    virtual void remove(QWidget* context, const Occurrence& entry) = 0;
    // "Re-alive" on the done page: clears the completion.
    virtual void realive(QWidget* context, const Occurrence& entry) = 0;
    // A tap outside selection mode: the item in the editor.
    virtual void open(QWidget* context, const Occurrence& entry) = 0;
};
