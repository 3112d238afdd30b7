#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;
class PanelDivider;

// A collapsible column beside a page's body: a header with the title and a hide button, the content
// (scrolling vertically; Up and Down go from row to row), and a 6-pixel divider that resizes it by dragging. Hidden, it
// is a 32-pixel strip with a show button. The panel stores nothing: its owner keeps the width and visibility (signals
// below).
class SidePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDividerWidth = 6;
    static constexpr int kHiddenWidth = 32;

    explicit SidePanel(const QString& title, QWidget* parent = nullptr);

    // Takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const;

    void setPanelWidth(int width);
    int panelWidth() const { return m_width; }

    void setPanelVisible(bool visible);
    bool isPanelVisible() const { return m_visible; }

signals:
    // A divider drag ended at this width.
    void widthDragFinished(int width);
    // The user pressed the hide or show button; the panel has already switched.
    void visibilityToggled(bool visible);

private:
    friend class PanelDivider;
    void dragBy(int dx);
    void updateWidth();

    QWidget* m_shown;
    QWidget* m_hidden;
    QScrollArea* m_scroll;
    int m_width = 240;
    int m_minWidth = 180;
    int m_maxWidth = 400;
    bool m_visible = true;
};
