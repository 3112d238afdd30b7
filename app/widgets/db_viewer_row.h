#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// A row of the database viewer, painted: a bold title and, below it, a body of plain lines wrapped anywhere
// (ids and rule JSON have no spaces). A header row has an expand arrow and toggles on a click, Enter or
// Space. Its height comes from the texts and the width alone (heightFor), so a long list scrolls without
// laying out rows it does not show.
class DbViewerRowWidget : public QWidget {
    Q_OBJECT
public:
    enum class Style {
        header, // a group's expandable title
        item, // a task or a series: title and body
        message, // one line of grey text ("No tasks.", a failure)
    };

    explicit DbViewerRowWidget(QWidget* parent = nullptr);

    void bind(Style style, const QString& title, const QString& body, int indent, bool expanded = false);
    static int heightFor(Style style, const QString& title, const QString& body, int indent, int width);

    QString title() const { return m_title; }
    QString body() const { return m_body; }
    bool isExpanded() const { return m_expanded; }

signals:
    // A header was clicked.
    void toggled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Style m_style = Style::item;
    QString m_title;
    QString m_body;
    int m_indent = 0;
    bool m_expanded = false;
};
