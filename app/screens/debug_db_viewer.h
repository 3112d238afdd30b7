#pragma once

#include "presentation/db_viewer_rows.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <vector>

class AppBar;
class AppState;
class QLabel;
class QStackedWidget;
class VirtualList;

// The read-only page "Debug DB Viewer", for diagnosis: the live lists, each a collapsed group of its live
// tasks field by field, then every stored repeat series (tombstones included) with its rule and exception
// days. The store is read once, when the page opens; later changes do not show. Rows are made only for
// what is on screen, so a list of many thousand tasks opens at once. Back and Escape leave it.
class DebugDbViewer : public QWidget {
    Q_OBJECT
public:
    explicit DebugDbViewer(AppState* state, QWidget* parent = nullptr);
    ~DebugDbViewer() override;

    AppBar* appBar() const { return m_appBar; }
    VirtualList* rowList() const { return m_rowList; }
    const DbViewerData& data() const { return m_data; }
    // The rows shown, in order (empty until the lists have been read).
    const std::vector<DbViewerRow>& rows() const { return m_rows; }

    // Expands or collapses a list's group, or the series' group.
    void toggleList(int list);
    void toggleSeries();

signals:
    // What the page shows changed (a read answered, a group opened or closed).
    void rebuilt();

private:
    class Delegate;
    friend class Delegate;

    // The lists first, then each list's tasks and last the series, each read a turn after the one
    // before, so that what has arrived shows while the rest is read.
    void load();
    void readAfterTurn(std::size_t list);
    void readTasks(std::size_t list);
    void readSeries();
    void rebuild();
    // The group rows on screen in reading order on the Tab path (rows are made in whatever order they
    // are needed).
    void orderTabStops();
    void goBack();

    QPointer<AppState> m_state;
    DbViewerData m_data;
    bool m_listsRead = false;
    QSet<int> m_expandedLists;
    bool m_seriesExpanded = true;
    std::vector<DbViewerRow> m_rows;

    std::unique_ptr<Delegate> m_delegate;
    AppBar* m_appBar;
    QStackedWidget* m_body;
    QWidget* m_progress;
    QLabel* m_errorText;
    VirtualList* m_rowList;
};

// Pushes the viewer on the app's navigator; null without one.
DebugDbViewer* openDebugDbViewer(AppState* state);
