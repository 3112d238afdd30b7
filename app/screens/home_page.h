#pragma once

#include "domain/rows.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AppBar;
class AppState;
class Drawer;
class EdgeTab;
class EditorKey;
class ListSidePanel;
class QLabel;
class QShortcut;
class QStackedWidget;
class QToolButton;
template <class T>
class Watch;

// What the list view's selection reports change: the mode (the app bar follows it) and, while selecting,
// a snack bar with the new count whenever it changed.
struct SelectionTracker {
    bool selectionMode = false;
    int selectedCount = 0;

    struct Outcome {
        bool modeChanged = false;
        std::optional<QString> snackBarText;
    };
    Outcome report(bool mode, int count);
};

// "1 item selected", "<n> items selected".
QString selectedItemsText(int count);

// The main screen: the app bar (or, while items are selected, the selection bar), the menu drawer, the
// list selector (a side panel in windows at least 720 wide, else an end drawer behind an edge tab), the
// selected list's area, the add buttons and the search shortcut. Without a selected list it shows only
// the app bar, the menu and a hint. It follows the application state.
class AppHomePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideLayoutWidth = 720;

    AppHomePage(AppState* state, EditorKey* editorKey, QWidget* parent = nullptr);
    ~AppHomePage() override;

    bool isWideLayout() const;
    AppBar* appBar() const { return m_appBar; }
    Drawer* menuDrawer() const { return m_menuDrawer; }
    // The end drawer; null in wide windows and without a selected list.
    Drawer* listDrawer() const { return m_listDrawer; }
    // Null until a list has been shown.
    ListSidePanel* sidePanel() const { return m_sidePanel; }
    EdgeTab* edgeTab() const { return m_edgeTab; }
    QWidget* listArea() const { return m_listArea; }
    // Whether it still waits for the lists or the selected list's rows.
    bool isWaiting() const;

    QString filter() const { return m_filter; }
    bool selectionMode() const { return m_selection.selectionMode; }
    int selectedCount() const { return m_selection.selectedCount; }

    // The list area's reports.
    void onFilterChanged(std::optional<QString> filter);
    void onSelectionChanged(bool mode, int count);
    // The editor sheet for a new item in the selected list (the add button; a day of the list view).
    void callDraftTaskEditWrapper(std::optional<QDate> allDayOn = std::nullopt,
                                  std::optional<ItemKind> type = std::nullopt);
    // Adding many items to the selected list.
    void addMultiTasks();
    // Control+F (Command+F): search, except in selection mode and while a sheet, drawer or dialog is open.
    void searchFromKeyboard();

signals:
    // It showed its content anew: the selected list, a state text, or its wait (isWaiting tells which).
    void contentRebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void rebuildAppBar();
    void updateLayout();
    // The Tab path reads the page from the top, whenever its parts were made: the app bar first, the edge
    // tab after the list, the add buttons last.
    void orderTabPath();
    void ensureListArea(const TaskList& list);
    void dropListArea();
    void reopenSavedDraft();
    void openMenu();
    void openDonePageOf(const TaskList& list);
    void openListDrawer();

    QPointer<AppState> m_state;
    EditorKey* m_editorKey;
    QString m_filter = QStringLiteral("all");
    SelectionTracker m_selection;

    QWidget* m_appBarHolder;
    AppBar* m_appBar = nullptr;
    // What the current app bar shows: the selection mode and the list.
    std::optional<std::pair<bool, QString>> m_appBarKey;
    QStackedWidget* m_body;
    QLabel* m_emptyText;
    QWidget* m_progress;
    QLabel* m_errorText;
    QWidget* m_content;
    QWidget* m_mainArea;
    ListSidePanel* m_sidePanel = nullptr;
    QWidget* m_listArea = nullptr;
    QString m_listAreaListId;
    EdgeTab* m_edgeTab;
    QWidget* m_addButtons;
    Drawer* m_menuDrawer;
    Drawer* m_listDrawer = nullptr;
    QList<QShortcut*> m_searchShortcuts;

    std::unique_ptr<Watch<std::vector<TaskList>>> m_listsWatch;
    QString m_listsError;
    bool m_firstShowSeen = false;
};
