#pragma once

#include "widgets/kit/side_panel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppState;
class ListCountsFollower;
class ListLabelRow;
class QLabel;
class QVBoxLayout;

// The list selector: one row per list of the application state, in the user's order, with its icon and
// counts; tapping a row stores it as the last used list, runs onPicked, and selects it when it is not
// the selected one. Without a selected list it shows a hint instead. Rebuilt whenever the state changes.
class ListSelectPanel : public QWidget {
    Q_OBJECT
public:
    ListSelectPanel(AppState* state, bool highlightCurrent, std::function<void()> onPicked = {},
                    QWidget* parent = nullptr);

    // The row of a list (objectName "listSelectRow"), or null.
    ListLabelRow* rowFor(const QString& listId) const;
    QList<ListLabelRow*> rows() const { return m_rows; }

private:
    void rebuild();
    void refreshCounts();
    void pick(const QString& listId);

    QPointer<AppState> m_state;
    bool m_highlightCurrent;
    std::function<void()> m_onPicked;
    ListCountsFollower* m_counts;
    QVBoxLayout* m_layout;
    QLabel* m_emptyText;
    QList<ListLabelRow*> m_rows;
};

// The home page's side panel titled "Lists" with the list selector, whose width and visibility are kept
// in the settings: loaded when it is made (a stored width outside 180..400 is clamped, not rewritten),
// the width stored at the end of a divider drag, the visibility whenever it is switched.
class ListSidePanel : public SidePanel {
    Q_OBJECT
public:
    explicit ListSidePanel(AppState* state, QWidget* parent = nullptr);

    // True once the stored width and visibility have been applied.
    bool isLoaded() const { return m_loaded; }

signals:
    void loaded();

private:
    void load();

    bool m_loaded = false;
};
