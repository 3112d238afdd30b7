#pragma once

#include <QList>
#include <QWidget>

class FittedTitle;
class QHBoxLayout;
class QIcon;
class QToolButton;

// A page's top bar: a leading button, the title (plain text, scaled down when the bar is too narrow), and
// action widgets at the end. In selection mode it takes the selection colours.
class AppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit AppBar(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setTitleFont(const QFont& font);
    // A widget in the title's place (a search field); takes ownership.
    void setTitleWidget(QWidget* widget);
    // Takes ownership; null removes it.
    void setLeading(QWidget* leading);
    QWidget* leading() const { return m_leading; }
    // Takes ownership of the widgets; the former actions are deleted.
    void setActions(const QList<QWidget*>& actions);
    QList<QWidget*> actions() const { return m_actions; }

    void setSelectionMode(bool selectionMode);
    bool isSelectionMode() const { return m_selectionMode; }

    // A flat icon button for the leading slot or the actions.
    static QToolButton* iconButton(const QIcon& icon, const QString& toolTip, const QString& objectName);
    // A flat text button for the actions (for example "Move").
    static QToolButton* textButton(const QString& text, const QString& objectName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout;
    QHBoxLayout* m_actionsLayout;
    FittedTitle* m_title;
    QWidget* m_leading = nullptr;
    QList<QWidget*> m_actions;
    bool m_selectionMode = false;
};
