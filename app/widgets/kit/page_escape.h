#pragma once

#include <functional>

class QWidget;

// Escape on a full page leaves it, as its back button does: leave runs when Escape reaches the page
// unused by the widget that has the keyboard (an open drop-down, a swipe pane, a sheet or a dialog
// over the page keep theirs). A page shown with the keyboard elsewhere takes it, so that Escape works
// before anything on it was clicked.
void leavePageOnEscape(QWidget* page, std::function<void()> leave);
