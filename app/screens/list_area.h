#pragma once

#include "domain/rows.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class AppState;
class EditorKey;
class QWidget;

// What the list area reports to the home page.
struct ListAreaCallbacks {
    // The to-do filter changed ("all", "task" or "appointment"); none is ignored.
    std::function<void(std::optional<QString> filter)> filterChanged;
    // The multi-selection: whether it is on, and how many items are selected.
    std::function<void(bool selectionMode, int selectedCount)> selectionChanged;
    // Add an item on a day (a calendar day, a day header, a gap's day chip) of the given item type.
    std::function<void(QDate day, ItemKind type)> addForDay;
    // The area showed its rows anew, a state text, or its wait (listAreaIsWaiting tells which).
    std::function<void()> rebuilt;
};

// The selection operations of a list area that has a multi-selection; the home page's selection app bar
// reaches them through listAreaSelection().
class ListAreaSelection {
public:
    virtual ~ListAreaSelection() = default;
    virtual void clearMultiSelection() = 0;
    virtual void moveMultiSelected() = 0;
    virtual void completeMultiSelected() = 0;
    virtual void deleteMultiSelected() = 0;
};

// The home page's body for the selected list: made anew whenever another list is selected.
//   state      the application state (lists, database, selection follow it)
//   editorKey  the app-wide key of the open item editor form, for the cards and editor sheets
//   list       the selected list as the state held it when the area was made
//   filter     the to-do filter the home page keeps across lists
//   callbacks  what the area reports back (above)
// The home page owns the widget it returns (objectName "listArea").
QWidget* createListArea(AppState* state, EditorKey* editorKey, const TaskList& list, const QString& filter,
                        ListAreaCallbacks callbacks);

// The area's selection operations, or null when it has none.
ListAreaSelection* listAreaSelection(QWidget* area);

// Whether the area still waits for its list or its rows.
bool listAreaIsWaiting(QWidget* area);
