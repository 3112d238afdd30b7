#pragma once

#include "domain/rows.h"

#include <QFont>
#include <QIcon>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class AppBar;
class QLabel;
class AppState;
class EditorKey;

// The home page's own line icons, drawn like the kit's.
enum class HomeIcon {
    // Two ticked lines: the page of done items.
    Checklist,
    // Lines with a plus: adding many items.
    ListAdd,
};
QIcon homeIcon(HomeIcon which);

// The app's title font (the bundled "Comfortaa", the system's sans-serif where it cannot be loaded) at a
// size in logical pixels.
QFont appTitleFont(int pixelSize);
// A drawer's header: the text in the title font on the primary container colour, 80 high.
QLabel* makeDrawerHeader(const QString& text, int pixelSize, const QString& objectName);

// Whether the search page is part of the app; while it is not, the search button is disabled and the
// search shortcut does nothing.
bool isSearchAvailable();

// The search flow: the search page, then the editor of the item picked there, in its list. Does nothing
// while the search page is not available.
QCoro::Task<void> openSearch(AppState* state, EditorKey* editorKey);

// The home page's app bar: a menu button (runs openMenu), the title "The Brambleworx", a search button,
// and for a given list a button for its page of done items (runs openDonePage with the list; disabled
// without one).
AppBar* buildMainAppBar(AppState* state, const std::optional<TaskList>& list, EditorKey* editorKey,
                        std::function<void()> openMenu,
                        std::function<void(const TaskList& list)> openDonePage = {});
