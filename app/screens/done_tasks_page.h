#pragma once

#include "database/store_queries.h"
#include "domain/rows.h"
#include "presentation/done_page_rows.h"
#include "widgets/kit/swipe_row.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class AppBar;
class AppState;
class CardActions;
struct CardBinding;
class EditorKey;
class EntryFades;
class QLabel;
class QStackedWidget;
class SwipeGroup;
class VirtualList;
template <class T>
class Watch;

// A list's completed items, grouped by the local day they were completed, newest day first and newest
// completion first within a day. A full page with a back button (Escape too); it follows the store, so an item
// completed, brought back or deleted anywhere comes or goes at once. The cards are the list's own in
// their done look: a tap opens the item in the editor, the swipe panes delete it or bring it back
// ("Re-alive"), a long press does nothing (a series member says it cannot be multi-selected).
//
// The operations behind the cards belong to the application state: a write started here still
// happens when the page is left meanwhile.
class DoneTasksPage : public QWidget {
    Q_OBJECT
public:
    // list: as it was when the page was opened (a later rename does not change the title).
    DoneTasksPage(AppState* state, TaskList list, EditorKey* editorKey, QWidget* parent = nullptr);
    ~DoneTasksPage() override;

    const TaskList& list() const { return m_list; }
    AppBar* appBar() const { return m_appBar; }
    VirtualList* taskList() const { return m_taskList; }
    // What the page shows: headings and items, in order (empty until the query has answered).
    const std::vector<DonePageRow>& rows() const { return m_rows; }

signals:
    // The rows were assembled again, or a state text took their place.
    void rebuilt();

private:
    class Delegate;
    friend class Delegate;

    void rebuild();
    void collectSeriesTexts();
    CardBinding bindingFor(const Occurrence& entry) const;
    void forgetFinishedFades();
    void onFadeChanged(const QString& entryId);
    void goBack();

    QPointer<AppState> m_state;
    TaskList m_list;
    EditorKey* m_editorKey;
    QPointer<EntryFades> m_fades;
    std::unique_ptr<CardActions> m_actions;
    std::unique_ptr<Watch<CompletedTasksByDay>> m_watch;
    std::unique_ptr<Watch<std::vector<RepeatSeries>>> m_seriesWatch;
    QHash<QString, QString> m_ruleTexts; // by series id
    QHash<QString, QString> m_adminSeriesTexts; // by entry id
    bool m_builtForAdmin = false;
    std::vector<DonePageRow> m_rows;
    QSet<QString> m_fadedIds;
    QString m_openPaneId;
    SwipeRow::Pane m_openPane = SwipeRow::Pane::None;

    std::unique_ptr<Delegate> m_delegate;
    AppBar* m_appBar;
    QStackedWidget* m_body;
    QWidget* m_progress;
    QLabel* m_emptyText;
    QLabel* m_errorText;
    VirtualList* m_taskList;
    SwipeGroup* m_swipeGroup;
};

// Pushes the done page of the list on the app's navigator; nothing without one.
DoneTasksPage* openDonePage(AppState* state, const TaskList& list, EditorKey* editorKey);
