#pragma once

#include <QWidget>

class AppState;
class ListSelectPanel;
class QLabel;

// The content of the end drawer of narrow windows: a "Select a list" header over the list selector
// (without highlighting), which closes the drawer once a list is picked.
class ListSelectDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 240;

    explicit ListSelectDrawer(AppState* state, QWidget* parent = nullptr);

    ListSelectPanel* panel() const { return m_panel; }
    QSize sizeHint() const override;

private:
    ListSelectPanel* m_panel;
    QLabel* m_header = nullptr;
};
