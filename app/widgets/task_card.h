#pragma once

#include "domain/occurrence.h"
#include "presentation/list_view_model.h"
#include "widgets/kit/swipe_row.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class CardActions;
class EntryFades;
class TaskCardFace;

// Everything one card shows; the card holds nothing else, so a recycled card shows another entry after
// one bind.
struct CardBinding {
    Occurrence entry;
    QString filter = QStringLiteral("all");
    bool done = false; // the done page
    bool selectionMode = false;
    bool selected = false;
    bool adminMode = false;
    std::optional<QDateTime> headerDay;
    QString ruleText; // a series member's rule, "" when unknown
    QString adminSeriesText; // a stored member's rule with exclusions (admin mode)

    CardKind kind() const { return cardKindFor(entry.type(), filter); }
};

// The one way an item is drawn: the card for its type (to-do, bucket, memo; nothing at all when the
// filter excludes it) in a swipe row with "Delete" at its start and "Complete" (or "Re-alive" on the done
// page) at its end, over a 1-pixel divider. A tap opens the item, or toggles it in selection mode; a long
// press starts a selection. The card fades with its entry's fade (EntryFades, keyed by entry id).
class TaskCardWrapper : public QWidget {
    Q_OBJECT
public:
    explicit TaskCardWrapper(QWidget* parent = nullptr);
    ~TaskCardWrapper() override;

    // Set once. actions: null offers no panes and no tap action. fades: null draws the card opaque.
    // context: the view the card stands in, handed to the actions.
    void setEnvironment(CardActions* actions, EntryFades* fades, QWidget* context);
    void bind(const CardBinding& binding);
    const CardBinding& binding() const { return m_binding; }
    QString entryId() const { return m_binding.entry.id; }

    SwipeRow* swipeRow() const { return m_row; }
    QWidget* face() const;

    // The card's height at this width, from the data alone (the list caches it).
    static int heightFor(const CardBinding& binding, int width);
    static int heightFor(const Occurrence& entry, CardKind kind, bool done, bool adminMode, bool hasRuleLine);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The fade of the entry moved on: repaint.
    void fadeChanged();
    // Enter on the card the keyboard is on: what a tap does.
    void activate() { onTap(); }

signals:
    // A long press on a card that may be selected.
    void enterSelectionRequested(const QString& entryId);
    // A tap in selection mode changed the card's mark.
    void selectionToggled(const QString& entryId, bool selected);
    void openPaneChanged(const QString& entryId, SwipeRow::Pane pane);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TaskCardFace;
    void onTap();
    void onLongPress();
    void updatePanes();
    double opacity() const;

    CardBinding m_binding;
    CardActions* m_actions = nullptr;
    QPointer<EntryFades> m_fades;
    QPointer<QWidget> m_context;
    SwipeRow* m_row;
    TaskCardFace* m_face;
    // What the panes were built for: (has actions, done, with icons); -1 none yet.
    int m_paneKey = -1;
};

// A card of the entry is on screen under root: bound to it, shown, and not scrolled out of its view.
bool showsCardOf(const QWidget* root, const QString& entryId);

// "Repeating item": a series member cannot be multi-selected.
void showCantMultiSelectDialog();
