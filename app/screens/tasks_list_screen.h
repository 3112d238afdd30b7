#pragma once

#include "domain/rows.h"
#include "presentation/calendar_rows.h"
#include "presentation/list_view_model.h"
#include "widgets/kit/swipe_row.h"
#include "widgets/task_card.h"

#include <QDate>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class ListOperations;
class AppointmentCalendar;
class CardActions;
class DayHeaderRow;
class EntryFades;
class MoveOperations;
class QComboBox;
class QLabel;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
enum class SelectionAction;
class SwipeGroup;
class VirtualList;
template <class T>
class Watch;

// The body of the home page: the open items of the selected list. It follows the list row, the list's
// tasks and all repeat series, and rebuilds its rows whenever one of them emits, whenever refresh() is
// called (the application state changed) and every 15 seconds, so that the order, the day headers and
// the cards' colours and throbbing follow the clock. Memos are reorderable by dragging; to-do lists stand
// under day headers with markers for the empty days between them, or, under the filter "appointment",
// show a month calendar above the selected day's appointments; bucket lists are flat.
//
// Only the visible cards exist as widgets. What belongs to an entry (its open swipe pane, its selection,
// its fade) is kept by entry id, so it survives every rebuild.
class TaskListView : public QWidget {
    Q_OBJECT
public:
    // database and fades belong to the application state and outlive the view.
    TaskListView(AppDatabase& database, EntryFades& fades, ListOperations& lists, QWidget* parent = nullptr);
    ~TaskListView() override;

    // The operations behind the cards' swipe panes and taps; null (the default): no panes, no tap action.
    void setCardActions(CardActions* actions);
    void setAdminMode(bool on);

    // The home page's inputs: the selected list (none: "No list selected") and the filter of a to-do
    // list ("all", "task" or "appointment"). A change of filter keeps the place in the day-grouped list;
    // a change of list clears the selection.
    void setInputs(std::optional<QString> listId, const QString& filter);
    const std::optional<QString>& listId() const { return m_listId; }
    const QString& filter() const { return m_filter; }

    // The application state changed: rebuild.
    void refresh();

    // Called by the home page.
    std::function<void(const QString& filter)> onFilterChanged;
    std::function<void(bool selectionMode, int count)> onSelectionChange;
    // A new all-day item of type "task" (or "appointment") on that local date.
    std::function<void(const QDate& day, const ItemKind& type)> onAddForDay;
    // A tap on the list's icon or title.
    std::function<void(const TaskList& list)> onRenameRequested;

    // The multi-selection, driven by the home page's selection bar.
    bool selectionMode() const { return m_selection.isActive(); }
    const QSet<QString>& selectedIds() const { return m_selection.ids(); }
    void clearMultiSelection();
    // The selection's complete and delete (runSelectionAction: the animation, one fade of all its cards,
    // then one awaited write); a failure is reported in a snack bar. The ids are copied first, so the
    // write reaches them whatever the view shows meanwhile.
    void completeMultiSelected();
    void deleteMultiSelected();
    // The selection's move (the operations belong to the application state; without them Move does
    // nothing): the list picker and the confirmation, then the move animation and one fade of the moving
    // cards, the writes, and the selection cleared. A failure is reported in a snack bar.
    void setMoveOperations(MoveOperations* moves);
    void moveMultiSelected();

    // The rows shown (headers and markers among the entries), for the home page and tests.
    const ListRows& rows() const { return m_rows; }
    VirtualList* list() const { return m_list; }
    // Scrolls so that the row is at the top; the rows that show at least one pixel.
    void jumpToIndex(int index);
    std::pair<int, int> visibleRange() const;
    // The calendar layout: the day selected in the calendar, whose appointments the rows are.
    const QDate& calendarDay() const { return m_calendarDay; }
    AppointmentCalendar* calendar() const { return m_calendar; }
    // Whether it still waits for the list or its rows (a progress indicator shows, or a rebuild is due).
    bool isWaiting() const;

signals:
    // The rows were assembled again (or a state text took their place).
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Delegate;
    friend class Delegate;

    void openWatches();
    void rebuild();
    void rebuildRows();
    void showMessage(const QString& text);
    void showProgress();
    void updateHeader(const TaskList& list);
    void collectRuleTexts();
    CardBinding bindingFor(const Occurrence& entry) const;
    QString effectiveFilter() const;
    void scheduleRebuild();
    void forgetFinishedFades();
    void onFadeChanged(const QString& entryId);
    void onDrop(int from, int to);
    void enterSelection(const QString& entryId);
    void selectionChanged();
    void onCardSelectionToggled(const QString& entryId, bool selected);
    void notifySelection();
    void runMultiSelectionAction(SelectionAction action);
    void addForDay(const QDate& day);
    void checkBenchExit();

    // The calendar layout (tasks_list_calendar.cpp).
    void setUpCalendar(QVBoxLayout* content);
    // The rows of the list and, under the calendar, its months shown; the number of the list's open entries.
    int assembleRows(const TaskList& list);
    void showCalendarParts(bool shown);
    void onCalSelectDay(const QDate& day);
    void onCalendarBuilt(const std::vector<CalendarRow>& rows);
    void keepPlaceOnFilterChange(const QString& from, const QString& to, bool listChanged);

    AppDatabase& m_database;
    ListOperations& m_lists;
    QPointer<EntryFades> m_fades;
    CardActions* m_actions = nullptr;
    QPointer<MoveOperations> m_moves;
    bool m_adminMode = false;
    std::optional<QString> m_listId;
    QString m_filter = QStringLiteral("all");

    std::unique_ptr<Watch<std::optional<TaskList>>> m_listWatch;
    std::unique_ptr<Watch<std::vector<Task>>> m_tasksWatch;
    std::unique_ptr<Watch<std::vector<RepeatSeries>>> m_seriesWatch;

    ListRows m_rows;
    // The series' entries, kept across rebuilds until a series or the time changes them.
    GeneratedSeriesEntries m_generated;
    std::optional<TaskList> m_shownList;
    QHash<QString, QString> m_ruleTexts; // series id -> its brief rule text
    std::shared_ptr<const std::vector<RepeatSeries>> m_ruleTextsOf; // the series they were made from
    QByteArray m_ruleTextsZone;
    QHash<QString, QString> m_adminSeriesTexts; // stored member id -> its rule with exclusions
    ListSelection m_selection;
    ListPlace m_place;
    // The one open swipe pane: entry id and side.
    QString m_openPaneId;
    SwipeRow::Pane m_openPane = SwipeRow::Pane::None;
    // Entries whose fade this view has drawn; forgotten once they leave the list.
    QSet<QString> m_fadedIds;
    bool m_scrollToTop = true;
    bool m_rebuildQueued = false;
    // A 15-second rebuild fell due while hidden: the next show rebuilds.
    bool m_tickMissed = false;
    // The day selected in the calendar, and whether the calendar is to be scrolled to it at its next build.
    QDate m_calendarDay;
    bool m_calendarNeedsScroll = true;

    std::unique_ptr<Delegate> m_delegate;
    QStackedWidget* m_pages;
    QLabel* m_message;
    QWidget* m_progress;
    QWidget* m_content;
    QWidget* m_header;
    class HeaderTitle;
    HeaderTitle* m_headerTitle;
    QComboBox* m_filterBox;
    QStackedWidget* m_body;
    QLabel* m_emptyText;
    QLabel* m_bodyError;
    QWidget* m_bodyProgress;
    VirtualList* m_list;
    SwipeGroup* m_swipeGroup;
    QTimer* m_repaintTimer;
    QTimer* m_dragRetry;
    AppointmentCalendar* m_calendar = nullptr;
    DayHeaderRow* m_calendarDayHeader = nullptr;
    QLabel* m_calendarNothing = nullptr;
};
