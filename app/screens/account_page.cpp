/*
 * Account page drawn from the shared AccountFlows. The constructor builds the signed-out form and
 * the signed-in panel once and stacks them in a centred, scrolling column. render then shows or
 * hides parts from the flows' view each time the flows emit changed. Buttons start flow coroutines
 * detached, and the flows send results back through signals that fill or clear the form fields.
 * pageOpened in the constructor pairs with pageClosed in the destructor. Device rows are rebuilt
 * only when the device list or the busy flag changes.
 */
#include "screens/account_page.h"

#include "domain/clock.h"
#include "domain/detached_task.h"
#include "services/account/account_flows.h"
#include "services/account/device_list.h"
#include "services/app_state.h"
#include "widgets/account_fields.h"
#include "widgets/account_icons.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/button_spinner.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/page_column.h"
#include "widgets/main_app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pixel sizes for the app-bar title, the page margins and spacing, and the icons in labels.
constexpr int kTitleSize = 28;
constexpr int kMargin = 16;
constexpr int kIconSize = 24;

// Plain text format makes text such as device names and account emails show as typed, never as
// markup. Word wrap lets long values break rather than widen the column.
QLabel* plainLabel(const QString& text, const QString& objectName, bool italic = false)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (italic) {
        QFont f = label->font();
        f.setItalic(true);
        label->setFont(f);
    }
    return label;
}

// With autoDefault off, Enter is not taken by the button. Enter is handled only by the
// returnPressed connections on the fields.
QPushButton* pushButton(const QString& text, const QString& objectName, const QIcon& icon = {})
{
    auto* button = new QPushButton(icon, text);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setIconSize(QSize(20, 20));
    return button;
}

QProgressBar* busyBar(const QString& objectName)
{
    auto* bar = new QProgressBar;
    bar->setObjectName(objectName);
    // A range of 0 to 0 makes QProgressBar show a moving busy indicator instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    return bar;
}

QLabel* iconLabel(const QIcon& icon)
{
    auto* label = new QLabel;
    label->setPixmap(icon.pixmap(kIconSize, kIconSize));
    label->setFixedSize(kIconSize, kIconSize);
    return label;
}

// Phones and computers get their own icons. Other falls out of the switch to the generic device
// icon.
QIcon platformIcon(const QString& platform)
{
    switch (DeviceList::platformKind(platform)) {
    case DeviceList::PlatformKind::Phone:
        return accountIcon(AccountIcon::Phone);
    case DeviceList::PlatformKind::Computer:
        return accountIcon(AccountIcon::Computer);
    case DeviceList::PlatformKind::Other:
        break;
    }
    return accountIcon(AccountIcon::Device);
}

} // namespace

// The state is dereferenced at once, so it must not be null; openAccountPage checks this before
// calling.
AccountPage::AccountPage(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_flows(state->accountFlows())
    , m_appBar(new AppBar)
    , m_loading(busyBar(QStringLiteral("accountLoading")))
{
    setObjectName(QStringLiteral("accountPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar->setObjectName(QStringLiteral("accountAppBar"));
    m_appBar->setTitle(QStringLiteral("Account"));
    m_appBar->setTitleFont(appTitleFont(kTitleSize));
    QToolButton* back =
        AppBar::iconButton(kitIcon(KitIcon::Back), QStringLiteral("Back"), QStringLiteral("accountBackButton"));
    connect(back, &QToolButton::clicked, this, &AccountPage::goBack);
    m_appBar->setLeading(back);
    layout->addWidget(m_appBar);

    // One column, centred and at most kPageColumnMaxWidth wide, that scrolls.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("accountColumn"));
    column->setMaximumWidth(kPageColumnMaxWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    columnLayout->setSpacing(kMargin);
    columnLayout->addWidget(m_loading);
    // Both views are built before the connects below, which use m_deviceName, m_password and
    // m_email as receivers.
    m_signedOut = buildSignedOut();
    m_signedIn = buildSignedIn();
    columnLayout->addWidget(m_signedOut);
    columnLayout->addWidget(m_signedIn);
    columnLayout->addStretch(1);

    auto* body = new QWidget;
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addStretch(1);
    // Stretch 100 against 1 on each side gives the column nearly all the width up to its maximum.
    // Past that, the two side stretches share the rest equally, which centres it.
    bodyLayout->addWidget(column, 100);
    bodyLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("accountScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    connect(&m_flows, &AccountFlows::changed, this, &AccountPage::render);
    // Loaded device names and password clears go straight into the fields, without a render.
    connect(&m_flows, &AccountFlows::deviceNameLoaded, m_deviceName, &QLineEdit::setText);
    connect(&m_flows, &AccountFlows::passwordCleared, m_password, &QLineEdit::clear);
    connect(&m_flows, &AccountFlows::emailOffered, this, [this](const QString& email) {
        // An offered email fills the field only while it is empty, so text the user typed is never
        // overwritten.
        if (m_email->text().isEmpty())
            m_email->setText(email);
    });
    // The first render shows the flows' current state at once. The load then runs detached and
    // reports back through changed.
    m_flows.pageOpened();
    render();
    runDetached(m_flows.load());
}

AccountPage::~AccountPage()
{
    // Only tells the flows the page has gone; flows already started run on and may change the
    // shared state.
    m_flows.pageClosed();
}

QWidget* AccountPage::buildSignedOut()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("accountSignedOut"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kMargin);
    layout->addWidget(plainLabel(QStringLiteral("Sign in to sync your lists across all your signed in devices."),
                                 QStringLiteral("accountSignInIntro"), true));

    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("accountEmailField"));
    // These hints ask on-screen keyboards for email characters with no capitals or suggestions;
    // the password field adds ImhSensitiveData.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    layout->addWidget(labelledField(QStringLiteral("Email"), m_email, QStringLiteral("Identifies your account")));

    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("accountPasswordField"));
    m_password->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    addPasswordToggle(m_password, QStringLiteral("accountPasswordToggle"));
    layout->addWidget(labelledField(QStringLiteral("Password"), m_password, QStringLiteral("At least 8 characters")));

    m_deviceName = new QLineEdit;
    m_deviceName->setObjectName(QStringLiteral("accountDeviceNameField"));
    layout->addWidget(
        labelledField(QStringLiteral("Device name"), m_deviceName, QStringLiteral("Shown in your list of devices")));

    m_signedOutError = messageLine(QStringLiteral("accountSignedOutError"));
    layout->addWidget(m_signedOutError);

    m_signIn = pushButton(QStringLiteral("Sign in"), QStringLiteral("accountSignInButton"));
    m_createAccount = pushButton(QStringLiteral("Create account"), QStringLiteral("accountCreateButton"));
    m_forgotPassword = pushButton(QStringLiteral("Forgot password?"), QStringLiteral("accountForgotButton"));
    m_forgotPassword->setFlat(true);
    AppDialog::makeTonal(m_signIn);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_signIn);
    buttons->addWidget(m_createAccount);
    buttons->addStretch(1);
    buttons->addWidget(m_forgotPassword);
    layout->addLayout(buttons);

    // The form is read when a button is clicked, so each flow gets the fields' text as it is at
    // that moment.
    const auto form = [this] { return AccountForm{m_email->text(), m_password->text(), m_deviceName->text()}; };
    connect(m_signIn, &QPushButton::clicked, this, [this, form] { runDetached(m_flows.signIn(form())); });
    connect(m_createAccount, &QPushButton::clicked, this, [this, form] { runDetached(m_flows.createAccount(form())); });
    connect(m_forgotPassword, &QPushButton::clicked, this,
            [this] { runDetached(m_flows.forgotPassword(m_email->text().trimmed())); });
    // Enter in a field signs in, as the form's main button.
    for (QLineEdit* field : {m_email, m_password, m_deviceName})
        connect(field, &QLineEdit::returnPressed, m_signIn, [this] {
            // render disables Sign in while a flow is busy, so Enter cannot start a second
            // sign-in.
            if (m_signIn->isEnabled())
                m_signIn->click();
        });
    return view;
}

QWidget* AccountPage::buildSignedIn()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("accountSignedIn"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kMargin);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("accountCard"));
    // The selector is scoped to the card's object name, so the labels inside do not take the
    // background and rounded border.
    card->setStyleSheet(QStringLiteral("#accountCard { background: %1; border-radius: 12px; }")
                            .arg(QColor(AppColors::surfaceContainer).name()));
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    cardLayout->setSpacing(kMargin);
    cardLayout->addWidget(iconLabel(accountIcon(AccountIcon::Account)));
    m_accountEmail = plainLabel({}, QStringLiteral("accountEmailText"));
    cardLayout->addWidget(m_accountEmail, 1);
    layout->addWidget(card);

    layout->addWidget(plainLabel(QStringLiteral("Your lists sync across your signed in devices when anything changes "
                                                "and when you tap 'Sync now'."),
                                 QStringLiteral("accountSyncIntro"), true));
    m_signedInError = messageLine(QStringLiteral("accountSignedInError"));
    layout->addWidget(m_signedInError);

    m_syncNow =
        pushButton(QStringLiteral("Sync now"), QStringLiteral("accountSyncButton"), accountIcon(AccountIcon::Sync));
    m_signOut = pushButton(QStringLiteral("Sign out"), QStringLiteral("accountSignOutButton"),
                           accountIcon(AccountIcon::SignOut));
    AppDialog::makeTonal(m_syncNow);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_syncNow);
    buttons->addWidget(m_signOut);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_syncNow, &QPushButton::clicked, this, [this] { runDetached(m_flows.syncNow()); });
    connect(m_signOut, &QPushButton::clicked, this, [this] { runDetached(m_flows.signOut()); });

    auto* header = new QHBoxLayout;
    QLabel* devices = plainLabel(QStringLiteral("Devices"), QStringLiteral("accountDevicesHeader"));
    QFont f = devices->font();
    f.setPixelSize(AppTextSizes::sectionHeading);
    f.setBold(true);
    devices->setFont(f);
    header->addWidget(devices, 1);
    m_refresh = AppBar::iconButton(accountIcon(AccountIcon::Refresh), QStringLiteral("Refresh"),
                                   QStringLiteral("accountRefreshDevices"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { runDetached(m_flows.refreshDevices()); });
    header->addWidget(m_refresh);
    layout->addLayout(header);

    m_devicesLoading = busyBar(QStringLiteral("accountDevicesLoading"));
    layout->addWidget(m_devicesLoading);
    m_deviceList = new QWidget;
    m_deviceList->setObjectName(QStringLiteral("accountDeviceList"));
    m_deviceRows = new QVBoxLayout(m_deviceList);
    m_deviceRows->setContentsMargins(0, 0, 0, 0);
    m_deviceRows->setSpacing(4);
    layout->addWidget(m_deviceList);

    m_deleteAccount = pushButton(QStringLiteral("Delete account"), QStringLiteral("accountDeleteButton"),
                                 accountIcon(AccountIcon::DeleteForever));
    const QString error = QColor(AppColors::error).name();
    // The delete button draws its text and border in the error colour. When disabled, both switch
    // to the outline-variant colour.
    m_deleteAccount->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 16px; padding: 6px 16px; "
                       "background: transparent; } QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(error, QColor(AppColors::outlineVariant).name()));
    connect(m_deleteAccount, &QPushButton::clicked, this, [this] { runDetached(m_flows.deleteAccount()); });
    auto* deleteRow = new QHBoxLayout;
    deleteRow->addWidget(m_deleteAccount);
    deleteRow->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(deleteRow);
    return view;
}

// Builds one device row and stores the device id on it as a property. The current device gets a
// "This device" label and no menu. Other devices get a menu with Forget, and also Log out unless
// the device is already revoked. The lambdas capture the device by value, so an action works on
// the device as shown even after the rows change.
QWidget* AccountPage::buildDeviceTile(const DeviceInfo& device)
{
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("deviceTile"));
    tile->setProperty("deviceId", device.id);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(kMargin);
    row->addWidget(iconLabel(platformIcon(device.platform)), 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel* name = plainLabel(device.name, QStringLiteral("deviceName"));
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    text->addWidget(name);
    QLabel* seen = plainLabel(DeviceList::lastSeenLine(device), QStringLiteral("deviceLastSeen"));
    QPalette p = seen->palette();
    p.setColor(QPalette::WindowText, QColor(AppColors::onSurfaceVariant));
    seen->setPalette(p);
    text->addWidget(seen);
    // Staleness is judged against the clock when the tile is built. A shown warning therefore
    // changes only when renderDevices rebuilds the rows.
    if (const std::optional<QString> warning = DeviceList::staleWarning(device, Clock::nowUtc())) {
        QLabel* stale = messageLine(QStringLiteral("deviceStaleWarning"));
        setMessage(stale, *warning);
        text->addWidget(stale);
    }
    row->addLayout(text, 1);

    if (device.current) {
        row->addWidget(plainLabel(QStringLiteral("This device"), QStringLiteral("deviceCurrent"), true), 0,
                       Qt::AlignVCenter);
        return tile;
    }
    QToolButton* actions = AppBar::iconButton(kitIcon(KitIcon::MoreVertical), QStringLiteral("Device actions"),
                                              QStringLiteral("deviceActions"));
    actions->setPopupMode(QToolButton::InstantPopup);
    // Hides the drop-down arrow that InstantPopup would draw beside the icon.
    actions->setStyleSheet(actions->styleSheet() + QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(actions);
    menu->setObjectName(QStringLiteral("deviceActionsMenu"));
    if (!device.revoked) {
        QAction* logOut = menu->addAction(QStringLiteral("Log out"));
        logOut->setObjectName(QStringLiteral("deviceLogOut"));
        connect(logOut, &QAction::triggered, this, [this, device] { runDetached(m_flows.revokeDevice(device)); });
    }
    QAction* forget = menu->addAction(QStringLiteral("Forget"));
    forget->setObjectName(QStringLiteral("deviceForget"));
    connect(forget, &QAction::triggered, this, [this, device] { runDetached(m_flows.forgetDevice(device)); });
    actions->setMenu(menu);
    // Device menus are disabled while a flow is busy. This is why renderDevices also rebuilds when
    // busy changes.
    actions->setEnabled(!m_flows.view().busy);
    row->addWidget(actions, 0, Qt::AlignVCenter);
    return tile;
}

void AccountPage::render()
{
    const AccountView& v = m_flows.view();
    m_loading->setVisible(v.loading);
    // While loading, only the busy bar shows. Otherwise signedIn picks exactly one of the two
    // views.
    m_signedOut->setVisible(!v.loading && !v.signedIn);
    m_signedIn->setVisible(!v.loading && v.signedIn);

    // The error text goes to whichever view is shown; the other view's message is cleared.
    setMessage(m_signedOutError, v.signedIn ? QString() : v.errorText);
    setMessage(m_signedInError, v.signedIn ? v.errorText : QString());
    // All six action buttons are disabled together while any flow is busy.
    for (QPushButton* button : {m_signIn, m_createAccount, m_forgotPassword, m_syncNow, m_signOut, m_deleteAccount})
        button->setEnabled(!v.busy);
    // While busy, the spinner appears on Sign in when signed out and on the Sync now icon when
    // signed in.
    ButtonSpinner::setBusy(m_signIn, v.busy && !v.signedIn);
    ButtonSpinner::setIconBusy(m_syncNow, v.busy && v.signedIn);
    m_accountEmail->setText(v.accountEmail);
    m_refresh->setEnabled(!v.devicesLoading);
    m_devicesLoading->setVisible(v.devicesLoading);
    m_deviceList->setVisible(!v.devicesLoading);
    renderDevices();
}

void AccountPage::renderDevices()
{
    // Rows are made again only when what they show changed: an open device menu stays.
    const AccountView& v = m_flows.view();
    // Unchanged devices and busy flag mean the existing rows, with any open menu, are kept as they
    // are.
    if (m_shownDevices == v.devices && m_shownBusy == v.busy)
        return;
    m_shownDevices = v.devices;
    m_shownBusy = v.busy;
    // Takes items from the front until the layout is empty.
    while (QLayoutItem* item = m_deviceRows->takeAt(0)) {
        if (QWidget* tile = item->widget()) {
            tile->hide();
            // Hiding removes the tile at once. deleteLater defers its deletion to the event loop,
            // so a tile whose own menu action led to this render is not deleted while that
            // action's signal is still running.
            tile->deleteLater();
        }
        delete item;
    }
    // New tiles follow the view's device order.
    for (const DeviceInfo& device : m_flows.view().devices)
        m_deviceRows->addWidget(buildDeviceTile(device));
}

void AccountPage::goBack()
{
    Navigator* navigator = AppKeys::navigator();
    // Pops only when this page is on top, so a late Back click cannot pop a different page.
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

AccountPage* openAccountPage(AppState* state)
{
    Navigator* navigator = AppKeys::navigator();
    // Without a navigator or state nothing is built and null is returned.
    if (!navigator || !state)
        return nullptr;
    auto* page = new AccountPage(state);
    navigator->push(page);
    return page;
}
