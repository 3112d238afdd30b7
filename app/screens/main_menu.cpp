/*
 * Builds the main menu as a scrolling column: a header, three flat entries, and a checkable toggle
 * that shows or hides the manage-lists section. Entries share one style sheet and a text palette,
 * so they read as text rather than as themed buttons. The Tab path is chained by hand from the
 * entries through the section's own stops. It is set again whenever the section reports new stops
 * and on every show. The toggle's toggled signal is the single route by which the section is
 * expanded or collapsed.
 */
#include "screens/main_menu.h"

#include "screens/account_page.h"
#include "screens/help_page.h"
#include "screens/settings_page.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/modal_overlay.h"
#include "widgets/kit/tab_order.h"
#include "widgets/main_app_bar.h"
#include "widgets/manage_lists.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHeaderFontSize = 28;
// Every entry, the buttons and the toggle alike, is this tall.
constexpr int kEntryHeight = 48;

// Inset, so that the kit's ring round a focused entry stays inside the drawer; the text stands where it
// would without (inset, edge and padding: 16 pixels).
const QString kEntryStyle =
    QStringLiteral("QPushButton, QToolButton { text-align: left; margin: 0px 8px; padding-left: 6px; "
                   "border: 2px solid transparent; border-radius: 12px; }"
                   "QPushButton:focus, QToolButton:focus { border-color: %1; }"
                   "QPushButton:disabled, QToolButton:disabled { color: palette(dark); }")
        .arg(QColor(AppColors::primary).name());

// Entries read as text, not as the primary-coloured buttons of the theme.
void useTextColour(QWidget* entry)
{
    // Only the active and inactive groups are set. Disabled entries keep the colour the style
    // sheet gives them, palette(dark). In the style the text's 16 pixels come from an 8 margin, a
    // 2 border and a 6 padding.
    QPalette p = entry->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::ButtonText, QColor(AppColors::onSurface));
    entry->setPalette(p);
}

} // namespace

// m_column is made without a parent, and the scroll area takes it at the end. The toggle and the
// section are its children from the start.
MainMenuDrawer::MainMenuDrawer(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_column(new QWidget)
    , m_manageToggle(new QToolButton(m_column))
    , m_manageLists(new ManageListsSection(state, m_column))
{
    setObjectName(QStringLiteral("mainMenu"));
    // The column's layout must exist before the first addEntry call, which adds each entry through
    // m_column->layout().
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    column->addWidget(makeDrawerHeader(QStringLiteral("Menu"), kHeaderFontSize, QStringLiteral("mainMenuHeader")));
    column->addSpacing(8);

    // The help page opens over the menu, which stays open beneath it.
    m_help = addEntry(QStringLiteral("Help && Info"), QStringLiteral("menuHelpEntry"));
    // Nothing is dismissed here, so the menu stays beneath the help page.
    connect(m_help, &QPushButton::clicked, this, [] { openHelpPage(); });
    m_settings = addEntry(QStringLiteral("Settings"), QStringLiteral("menuSettingsEntry"));
    connect(m_settings, &QPushButton::clicked, this, [this, state] {
        // Settings first closes the drawer that holds this menu, if there is one, and then opens
        // its page.
        if (Drawer* drawer = Drawer::containing(this))
            drawer->dismiss();
        openSettingsPage(state);
    });
    m_account = addEntry(QStringLiteral("Account"), QStringLiteral("menuAccountEntry"));
    connect(m_account, &QPushButton::clicked, this, [this, state] {
        // The menu closes first: the page takes the whole window.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            // The nearest modal overlay above the menu is dismissed and the walk stops there. When
            // none is found, the page still opens.
            if (auto* drawer = qobject_cast<ModalOverlay*>(w)) {
                drawer->dismiss();
                break;
            }
        }
        openAccountPage(state);
    });

    m_manageToggle->setObjectName(QStringLiteral("manageListsToggle"));
    m_manageToggle->setText(QStringLiteral("Manage Lists"));
    m_manageToggle->setCheckable(true);
    m_manageToggle->setAutoRaise(true);
    m_manageToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_manageToggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_manageToggle->setFixedHeight(kEntryHeight);
    m_manageToggle->setStyleSheet(kEntryStyle);
    useTextColour(m_manageToggle);
    connect(m_manageToggle, &QToolButton::toggled, this, &MainMenuDrawer::setManageListsExpanded);
    column->addWidget(m_manageToggle);
    column->addWidget(m_manageLists);
    column->addStretch(1);
    // The menu starts collapsed: toggle unchecked, a down arrow, the section hidden.
    setManageListsExpanded(false);

    // The section's tab stops can change as lists come and go, so the whole path is chained again
    // each time.
    connect(m_manageLists, &ManageListsSection::tabStopsChanged, this, &MainMenuDrawer::orderTabStops);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mainMenuScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the scroll area's width, and with the horizontal bar off only vertical
    // scrolling remains.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_column);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

QPushButton* MainMenuDrawer::addEntry(const QString& text, const QString& objectName)
{
    auto* entry = new QPushButton(text, m_column);
    entry->setObjectName(objectName);
    entry->setFlat(true);
    entry->setFixedHeight(kEntryHeight);
    entry->setStyleSheet(kEntryStyle);
    useTextColour(entry);
    m_column->layout()->addWidget(entry);
    return entry;
}

void MainMenuDrawer::orderTabStops()
{
    // The fixed entries come first, then the toggle, then whatever stops the section reports at
    // this moment, chained in that order.
    chainTabOrder(QList<QWidget*>{m_help, m_settings, m_account, m_manageToggle} + m_manageLists->tabStops());
}

void MainMenuDrawer::showEvent(QShowEvent* event)
{
    // Set again in the window the menu is shown in: moving widgets into another window can turn the path
    // round.
    orderTabStops();
    QWidget::showEvent(event);
}

bool MainMenuDrawer::isManageListsExpanded() const
{
    // The check is made relative to the column, so the answer holds even while the menu itself is
    // hidden.
    return m_manageLists->isVisibleTo(m_column);
}

void MainMenuDrawer::setManageListsExpanded(bool expanded)
{
    // When called from code, setChecked emits toggled and re-enters with the same value. On that
    // pass the check finds no difference, which ends the loop.
    if (m_manageToggle->isChecked() != expanded)
        m_manageToggle->setChecked(expanded); // comes back here through toggled
    m_manageToggle->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    m_manageLists->setVisible(expanded);
}
