#pragma once

#include "domain/rows.h"

#include <QFont>
#include <QIcon>

#include <functional>
#include <optional>

class AppBar;
class QLabel;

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

// The home page's app bar: a menu button (runs openMenu), the title "The Brambleworx", a search button
// (runs openSearch; disabled without one), and for a given list a button for its page of done items (runs
// openDonePage with the list; disabled without one).
AppBar* buildMainAppBar(const std::optional<TaskList>& list, std::function<void()> openMenu,
                        std::function<void()> openSearch = {},
                        std::function<void(const TaskList& list)> openDonePage = {});
