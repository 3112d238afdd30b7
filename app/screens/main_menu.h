#pragma once

#include <QPointer>
#include <QWidget>

class AppState;
class ManageListsSection;
class QPushButton;
class QToolButton;

// The main menu, the content of the home page's start drawer: a "Menu" header, "Help & Info" (the help
// page, over the menu), "Settings" (disabled while its page is not part of the app), "Account" (closes the
// menu and opens the account page), and
// the "Manage Lists" section, collapsed at the start. The menu scrolls as a whole.
class MainMenuDrawer : public QWidget {
    Q_OBJECT
public:
    explicit MainMenuDrawer(AppState* state, QWidget* parent = nullptr);

    ManageListsSection* manageLists() const { return m_manageLists; }
    QToolButton* manageListsToggle() const { return m_manageToggle; }
    bool isManageListsExpanded() const;
    void setManageListsExpanded(bool expanded);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* addEntry(const QString& text, const QString& objectName);
    // The Tab path reads as the menu does, top to bottom, whatever order its parts were made in.
    void orderTabStops();

    QWidget* m_column;
    QPushButton* m_help = nullptr;
    QPushButton* m_settings = nullptr;
    QPushButton* m_account = nullptr;
    QToolButton* m_manageToggle;
    ManageListsSection* m_manageLists;
};
