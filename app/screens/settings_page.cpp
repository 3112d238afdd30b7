/*
 * Builds the settings page as a scrolling, centred column of rows, each with a label at the start
 * and its controls at the end, followed by an admin block that shows only in admin mode. The
 * constructor first builds every row with placeholder values. startLoaders then starts one
 * coroutine per stored setting through loadOne, which counts the loads still pending and emits
 * loaded when that count falls to zero. Every coroutine holds a QPointer to the page and touches
 * the widgets only if the page still exists after its awaits. Button actions run through
 * runOperation, which turns a thrown std::exception into a snack bar and then emits
 * operationFinished. Most choices are saved as soon as they are made, but the prod server URL is
 * stored only when its editing ends, when the page hides, or on Back.
 */
#include "screens/settings_page.h"

#include "database/app_database.h"
#include "domain/alarm_sounds.h"
#include "domain/clock.h"
#include "domain/local_time.h"
#include "screens/auto_backups_dialog.h"
#include "screens/debug_db_viewer.h"
#include "screens/settings_icons.h"
#include "services/animation/task_animations.h"
#include "services/app_state.h"
#include "services/completed_export_flow.h"
#include "services/desktop/notification_manager.h"
#include "services/files/backup_manager.h"
#include "services/platform/package_info.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/settings_manager.h"
#include "services/settings_actions.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/app_switch.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/page_column.h"
#include "widgets/main_app_bar.h"
#include "widgets/pickers/date_time_spinner_dialog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kTitleSize = 28;
constexpr int kMargin = 16;
// This width is shared by every drop-down that dropDown makes.
constexpr int kControlWidth = 170;

// Returns microseconds counted by a static QElapsedTimer that starts on the first call, so the
// first value is near zero. It serves as the page's clock for spacing the version taps.
qint64 monotonicNowUs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.nsecsElapsed() / 1000;
}

// This is the default date picker held in m_datePicker. It shows the spinner dialog and keeps only
// the date, and a cancelled dialog (no pick) gives nullopt.
QCoro::Task<std::optional<QDate>> pickWithSpinner(DateTimeSpinnerOptions options)
{
    const std::optional<DateTimePick> pick = co_await showDateTimeSpinnerDialog(std::move(options));
    if (!pick)
        co_return std::nullopt;
    co_return pick->date;
}

// Row titles use this: a word-wrapped label in bold.
QLabel* boldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QLabel* explanation(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Followed by an empty line.
    label->setContentsMargins(0, 0, 0, 16);
    return label;
}

QComboBox* dropDown(const QString& objectName)
{
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    // One width for every drop-down, so that they line up.
    box->setFixedWidth(kControlWidth);
    return box;
}

// The preview button has no icon here. showAnimationPreview and showSoundPreview set the Play
// icon, or leave it blank when nothing can be played.
QToolButton* previewButton(const QString& toolTip, const QString& objectName)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    return button;
}

QPushButton* actionButton(const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    return button;
}

// A label at the start and controls at the end of one line.
QWidget* row(QWidget* label, std::initializer_list<QWidget*> controls)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 4, 0, 4);
    // The label takes all the stretch (factor 1), which pushes the controls to the right edge in
    // the order given, for example the preview button and then the drop-down.
    layout->addWidget(label, 1);
    for (QWidget* control : controls)
        layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    return line;
}

void selectData(QComboBox* box, const QString& value)
{
    // Blocking the box's signals stops an index-change signal from firing when a stored value is
    // shown. A value missing from the list makes findData return -1, which leaves the box with no
    // selection.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findData(value));
}

// A choice of the page with a preview: its label, the name in its object names, where the page keeps
// its drop-down and preview button, and how the choice is saved.
struct ChoiceRow {
    QString label;
    QString name;
    // This is the address of the page member that receives the created drop-down, and the same
    // holds for preview.
    QComboBox** box;
    QToolButton** preview;
    // The handler calls this with the chosen item's data and does not await the task it returns.
    QCoro::Task<void> (*save)(QString);
};

} // namespace

SettingsPage::SettingsPage(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_clock(monotonicNowUs)
    , m_datePicker(pickWithSpinner)
    , m_appBar(new AppBar)
{
    setObjectName(QStringLiteral("settingsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar->setObjectName(QStringLiteral("settingsAppBar"));
    m_appBar->setTitle(QStringLiteral("Settings"));
    m_appBar->setTitleFont(appTitleFont(kTitleSize));
    QToolButton* back =
        AppBar::iconButton(kitIcon(KitIcon::Back), QStringLiteral("Back"), QStringLiteral("settingsBackButton"));
    connect(back, &QToolButton::clicked, this, &SettingsPage::goBack);
    m_appBar->setLeading(back);
    layout->addWidget(m_appBar);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsColumn"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_column->setSpacing(4);
    // The rows must exist before startLoaders runs, because its coroutines write into these
    // widgets.
    buildRows();
    // The admin block goes after the normal rows and before the stretch. It stays hidden until the
    // admin-mode loader or seven version taps show it.
    buildAdminRows();
    // The stretch keeps the rows packed at the top when the column is shorter than the view.
    m_column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Because the widget is resizable and there is no horizontal scroll bar, the column follows
    // the viewport's width and word-wrapped labels break to fit.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(centredPageColumn(content));
    layout->addWidget(scroll, 1);

    // This runs last, so that every widget a loader writes is already built. Loaders may finish
    // after the constructor returns.
    startLoaders();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::buildRows()
{
    // The calls run in the order the rows appear on the page, from top to bottom.
    buildVersionRows();
    buildTimeFormatRow();
    buildAnimationRows();
    buildSoundRows();
    buildBackupRows();
    buildAutoBackupRows();
    buildExportRows();
    buildMaintenanceRows();
    buildAlarmWarningRow();
}

// The version line (seven quick taps switch admin mode) and the notifications row.
void SettingsPage::buildVersionRows()
{
    // The version line is a flat button without focus, so it reads as text but counts taps. Its
    // text stays empty until the package info loads.
    m_versionLine = new QPushButton;
    m_versionLine->setObjectName(QStringLiteral("settingsVersionLine"));
    m_versionLine->setFlat(true);
    m_versionLine->setStyleSheet(QStringLiteral("text-align: left; border: none; padding: 4px 0;"));
    m_versionLine->setFocusPolicy(Qt::NoFocus);
    connect(m_versionLine, &QPushButton::clicked, this, &SettingsPage::onVersionTapped);
    m_column->addWidget(m_versionLine);

    QPushButton* enable = actionButton(QStringLiteral("Enable"), QStringLiteral("settingsNotificationsButton"));
    // On this platform the button only shows a message, and nothing gets enabled.
    connect(enable, &QPushButton::clicked, this, [] {
        AppSnackBar::show(QStringLiteral("Notifications are only supported on Android and IOS."), false,
                          AppSnackBar::kScreenDurationMs);
    });
    m_column->addWidget(row(boldLabel(QStringLiteral("Notifications")), {enable}));
    m_column->addWidget(explanation(QStringLiteral("Depending on your device type and version, you may need to "
                                                   "enable some permissions for notifications to work.")));
}

// The time format, saved on choice.
void SettingsPage::buildTimeFormatRow()
{
    m_timeFormat = dropDown(QStringLiteral("settingsTimeFormat"));
    m_timeFormat->addItem(QStringLiteral("24 hour"), QStringLiteral("24HR"));
    m_timeFormat->addItem(QStringLiteral("12 hour (AM/PM)"), QStringLiteral("12HR"));
    // The box shows "24HR" until the stored format loads.
    selectData(m_timeFormat, QStringLiteral("24HR"));
    connect(m_timeFormat, &QComboBox::activated, this, [this] {
        const QString format = m_timeFormat->currentData().toString();
        const QPointer<SettingsPage> page(this);
        // The coroutine takes page, state and format by value, so they outlive this handler. The
        // AppState is told of the new format only after the save finishes, and only while both the
        // page and state pointers are non-null.
        [](QPointer<SettingsPage> page, AppState* state, QString format) -> QCoro::Task<void> {
            co_await SettingsManager::setTimeFormat(format);
            if (page && state)
                state->setTimeFormat(format);
        }(page, m_state, format);
    });
    m_column->addWidget(row(boldLabel(QStringLiteral("Time format")), {m_timeFormat}));
}

// Each animation: a drop-down and its preview button, saved on choice.
void SettingsPage::buildAnimationRows()
{
    // Each entry names the member that receives its widgets and the save function for its choice.
    // The loop below builds all three rows the same way.
    const ChoiceRow animations[] = {
        {QStringLiteral("\"Done\" animation"), QStringLiteral("Done"), &m_doneAnimation, &m_donePreview,
         SettingsManager::saveDoneAnimation},
        {QStringLiteral("\"Deleted\" animation"), QStringLiteral("Deleted"), &m_deletedAnimation, &m_deletedPreview,
         SettingsManager::saveDeletedAnimation},
        {QStringLiteral("\"Move\" animation"), QStringLiteral("Move"), &m_moveAnimation, &m_movePreview,
         SettingsManager::saveMoveAnimation},
    };
    for (const ChoiceRow& choice : animations) {
        QComboBox* box = dropDown(QStringLiteral("settings") + choice.name + QStringLiteral("Animation"));
        for (const TaskAnimationAsset& asset : taskAnimationAssets())
            box->addItem(asset.name, asset.name);
        // The box starts with no choice, so the preview stays disabled until the stored name
        // loads.
        box->setCurrentIndex(-1);
        QToolButton* preview =
            previewButton(QStringLiteral("Preview animation"),
                          QStringLiteral("settings") + choice.name + QStringLiteral("AnimationPreview"));
        *choice.box = box;
        *choice.preview = preview;
        // Nothing is selected yet, so this disables the preview and clears its icon.
        showAnimationPreview(box, preview);
        // The save function is copied out of the entry, because the array is local to this
        // function and ends before any choice is made.
        auto save = choice.save;
        connect(box, &QComboBox::activated, this, [this, box, preview, save] {
            showAnimationPreview(box, preview);
            save(box->currentData().toString()); // not awaited
        });
        // The preview plays whatever animation is selected in the box at the time of the click.
        connect(preview, &QToolButton::clicked, this, [this, box] {
            showTaskAnimation(this, box->currentData().toString()); // not awaited
        });
        m_column->addWidget(row(boldLabel(choice.label), {preview, box}));
    }
    m_column->addWidget(explanation(
        QStringLiteral("When you complete or delete a bucket, task appointment or memo, you might like an animation "
                       "to confirm its gone for ever. Moving one to another list gets an animation too.")));
}

// Each alarm sound: a drop-down and its preview button, saved on choice.
void SettingsPage::buildSoundRows()
{
    const ChoiceRow sounds[] = {
        {QStringLiteral("Task sound"), QStringLiteral("Task"), &m_taskSound, &m_taskSoundPreview,
         SettingsManager::saveAlarmSoundTask},
        {QStringLiteral("Appt sound"), QStringLiteral("Appt"), &m_apptSound, &m_apptSoundPreview,
         SettingsManager::saveAlarmSoundAppt},
    };
    for (const ChoiceRow& choice : sounds) {
        QComboBox* box = dropDown(QStringLiteral("settings") + choice.name + QStringLiteral("Sound"));
        for (const AlarmSound& sound : alarmSounds())
            box->addItem(sound.name, sound.name);
        // As with the animations, there is no choice until the stored sound loads, so the preview
        // starts disabled.
        box->setCurrentIndex(-1);
        QToolButton* preview = previewButton(QStringLiteral("Preview sound"),
                                             QStringLiteral("settings") + choice.name + QStringLiteral("SoundPreview"));
        *choice.box = box;
        *choice.preview = preview;
        showSoundPreview(box, preview);
        auto save = choice.save;
        // The name is read first, then the preview is updated, then the save is started without
        // awaiting it.
        connect(box, &QComboBox::activated, this, [this, box, preview, save] {
            const QString name = box->currentData().toString();
            showSoundPreview(box, preview);
            save(name); // not awaited
            // When no NotificationManager instance exists, the save has already started and an
            // error snack bar appears instead.
            if (NotificationManager* manager = NotificationManager::instance())
                manager->updateAlarmSoundTask(name);
            else
                AppSnackBar::show(QStringLiteral("AlarmPollingService not initialized!"), true,
                                  AppSnackBar::kScreenDurationMs);
        });
        // A click plays the sound only when the selected name maps to a file stem. Otherwise it
        // does nothing.
        connect(preview, &QToolButton::clicked, this, [box] {
            if (const std::optional<QString> stem = alarmSoundFileStem(box->currentData().toString()))
                SettingsActions::playSoundPreview(*stem);
        });
        m_column->addWidget(row(boldLabel(choice.label), {preview, box}));
    }
    m_column->addWidget(explanation(QStringLiteral(
        "A task or appointment can issue notifications (alarms) as its deadline approaches. (Changing an alarm "
        "sound won't affect alarms that have already been scheduled.)")));
}

// The backup to a file the user picks, and its restore.
void SettingsPage::buildBackupRows()
{
    QPushButton* exportBackup = actionButton(QStringLiteral("Export Backup"), QStringLiteral("settingsExportBackup"));
    // runOperation shows any thrown error as a snack bar and emits operationFinished afterwards.
    connect(exportBackup, &QPushButton::clicked, this,
            [this] { runOperation([this] { return SettingsActions::exportBackup(this, m_state); }); });
    m_column->addWidget(row(boldLabel(QStringLiteral("Backup Lists")), {exportBackup}));
    QPushButton* restore = actionButton(QStringLiteral("Restore backup"), QStringLiteral("settingsRestoreBackup"));
    connect(restore, &QPushButton::clicked, this, [this] {
        runOperation([this]() -> QCoro::Task<void> {
            const QPointer<SettingsPage> page(this);
            // The automatic-backup rows are read again only when the restore reports success and
            // the page survived the await, so that they show the restored values.
            if (co_await SettingsActions::restoreBackup(this, m_state) && page)
                co_await loadBackupValues();
        });
    });
    m_column->addWidget(row(boldLabel(QStringLiteral("Restore Lists")), {restore}));
    m_column->addWidget(explanation(QStringLiteral(
        "You can backup your database of lists and tasks, appointments etc to a file which can then be imported "
        "later. Do this before an app update or to transfer to a different device.")));
}

// The automatic backups: on or off, how often, the last one and where they are, and their restore.
void SettingsPage::buildAutoBackupRows()
{
    m_autoBackup = new AppSwitch;
    m_autoBackup->setObjectName(QStringLiteral("settingsAutoBackup"));
    // The switch starts from the member's initial value until loadBackupValues replaces it.
    m_autoBackup->setChecked(m_autoBackupEnabled);
    // The new state goes to the rows at once, enabling or disabling the frequency box, before the
    // save finishes. Turning it on then reads the stored values back, so the rows show whatever
    // the action stored.
    connect(m_autoBackup, &AppSwitch::clicked, this, [this](bool on) {
        m_autoBackupEnabled = on;
        showBackupValues();
        runOperation([this, on]() -> QCoro::Task<void> {
            const QPointer<SettingsPage> page(this);
            co_await SettingsActions::setAutoBackupEnabled(m_state, on);
            if (on && page)
                co_await loadBackupValues();
        });
    });
    m_column->addWidget(row(boldLabel(QStringLiteral("Auto backup")), {m_autoBackup}));
    m_frequency = dropDown(QStringLiteral("settingsBackupFrequency"));
    // The item data ("hourly" up to "daily") is what gets saved and later matched by selectData.
    m_frequency->addItem(QStringLiteral("Hourly"), QStringLiteral("hourly"));
    m_frequency->addItem(QStringLiteral("Every 3 hours"), QStringLiteral("3hourly"));
    m_frequency->addItem(QStringLiteral("Every 6 hours"), QStringLiteral("6hourly"));
    m_frequency->addItem(QStringLiteral("Twice daily"), QStringLiteral("12hourly"));
    m_frequency->addItem(QStringLiteral("Once a day"), QStringLiteral("daily"));
    connect(m_frequency, &QComboBox::activated, this, [this] {
        m_autoBackupFrequency = m_frequency->currentData().toString();
        // This task is not awaited. The member keeps the choice so that the next showBackupValues
        // selects it again.
        SettingsManager::setAutoBackupFrequency(m_autoBackupFrequency);
    });
    m_column->addWidget(row(boldLabel(QStringLiteral("Frequency")), {m_frequency}));
    // Its text comes from lastAutoBackupText in showBackupValues.
    m_lastBackup = new QLabel;
    m_lastBackup->setObjectName(QStringLiteral("settingsLastAutoBackup"));
    m_column->addWidget(m_lastBackup);
    // This placeholder text lasts only until showBackupValues runs at the end of this method.
    m_backupLocation = new QLabel(QStringLiteral("Location: Loading..."));
    m_backupLocation->setObjectName(QStringLiteral("settingsBackupLocation"));
    m_backupLocation->setWordWrap(true);
    m_backupLocation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_column->addWidget(m_backupLocation);
    QPushButton* choose = actionButton(QStringLiteral("Choose…"), QStringLiteral("settingsChooseAutoBackup"));
    connect(choose, &QPushButton::clicked, this, &SettingsPage::openAutoBackupPicker);
    m_column->addWidget(row(boldLabel(QStringLiteral("Restore auto backup")), {choose}));
    m_column->addWidget(explanation(QStringLiteral(
        "The Brambleworx can keep 24 automatic backups for you, so you're covered if something goes wrong. Older "
        "ones are removed automatically. You can restore one above, or export a copy to keep somewhere safe.")));
    // This fills the rows from the members' initial values until the stored ones load.
    showBackupValues();
}

// The export of completed items.
void SettingsPage::buildExportRows()
{
    QPushButton* exportItems = actionButton(QStringLiteral("Export"), QStringLiteral("settingsExportCompleted"));
    connect(exportItems, &QPushButton::clicked, this, [this] {
        runOperation([this]() -> QCoro::Task<void> {
            const QPointer<SettingsPage> page(this);
            // The flow is started outside the co_await: g++ 12 destroys the lambda's temporary twice there,
            // which dropped the page's weak reference once too often and freed it while the page lived.
            QCoro::Task<void> exporting = exportCompletedItems(m_state, [page] { return bool(page); });
            // The export is awaited inside runOperation, so a thrown error becomes a snack bar.
            // The check handed to the flow reports whether the page still exists.
            co_await std::move(exporting);
        });
    });
    m_column->addWidget(row(boldLabel(QStringLiteral("Export to file")), {exportItems}));
    m_column->addWidget(explanation(QStringLiteral(
        "You can export the completed tasks, appointments and memos of any of your lists to a file: plain text "
        "(.txt), rich text (.rtf), which opens in word processors such as Word and LibreOffice, or iCalendar "
        "(.ics), which can be imported to all popular calendar apps.")));
}

// Removing old completed items, deleting the database, downloading everything again.
void SettingsPage::buildMaintenanceRows()
{
    QPushButton* remove = actionButton(QStringLiteral("Remove"), QStringLiteral("settingsRemoveOld"));
    // Removal first asks for a cutoff date (see removeOldTasks).
    connect(remove, &QPushButton::clicked, this, &SettingsPage::removeOldTasks);
    m_column->addWidget(row(boldLabel(QStringLiteral("Remove old tasks")), {remove}));
    m_column->addWidget(explanation(QStringLiteral(
        "If you use the Brambleworx a lot, your database may eventually grow quite large. In which case you may "
        "want to remove old, completed tasks.")));
    QPushButton* deleteDb = actionButton(QStringLiteral("Delete DB"), QStringLiteral("settingsDeleteDb"));
    connect(deleteDb, &QPushButton::clicked, this,
            [this] { runOperation([this] { return SettingsActions::deleteDatabase(this, m_state); }); });
    m_column->addWidget(row(boldLabel(QStringLiteral("Delete database")), {deleteDb}));
    m_column->addWidget(explanation(QStringLiteral("Delete and recreate empty database.")));
    QPushButton* resync = actionButton(QStringLiteral("Resync"), QStringLiteral("settingsResync"));
    connect(resync, &QPushButton::clicked, this,
            [this] { runOperation([this] { return SettingsActions::resync(this, m_state); }); });
    m_column->addWidget(row(boldLabel(QStringLiteral("Resync / repair")), {resync}));
    m_column->addWidget(explanation(QStringLiteral(
        "Clears this device and re-downloads everything from the server. Use if this device's lists look out of "
        "step with another device.")));
}

// Whether the app warns that alarms do not sound on this device.
void SettingsPage::buildAlarmWarningRow()
{
    m_warnNoNotifications = new AppSwitch;
    m_warnNoNotifications->setObjectName(QStringLiteral("settingsWarnNoNotifications"));
    // The switch is on until the stored value loads.
    m_warnNoNotifications->setChecked(true);
    connect(m_warnNoNotifications, &AppSwitch::clicked, this,
            [](bool on) { SettingsManager::setWarnNoNotifications(on); });
    m_column->addWidget(
        row(boldLabel(QStringLiteral("Warn that alarms won't sound on this device")), {m_warnNoNotifications}));
    m_column->addWidget(explanation(
        QStringLiteral("Enable or disable the dialog which warns that alarms won't sound on this device.")));
}

// The admin block is built once. setAdminModeHere and the admin-mode loader then show or hide it
// as a whole.
void SettingsPage::buildAdminRows()
{
    m_adminBlock = new QWidget;
    m_adminBlock->setObjectName(QStringLiteral("settingsAdminBlock"));
    auto* block = new QVBoxLayout(m_adminBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(4);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    block->addWidget(divider);

    // A1, A2.
    auto* title = new QWidget;
    auto* titleLine = new QHBoxLayout(title);
    titleLine->setContentsMargins(0, 8, 0, 8);
    auto* bug = new QLabel;
    // The icon uses the default colour of settingsIcon, drawn at 20 x 20.
    bug->setPixmap(settingsIcon(SettingsIcon::Bug).pixmap(20, 20));
    titleLine->addWidget(bug);
    titleLine->addWidget(boldLabel(QStringLiteral("Admin options.")), 1);
    block->addWidget(title);
    block->addWidget(boldLabel(QStringLiteral("Sync servers")));

    // A3, A4.
    const auto addressField = [block](const QString& label, const QString& helper, const QString& objectName,
                                      QLabel** helperLabel) {
        block->addWidget(new QLabel(label));
        auto* field = new QLineEdit;
        field->setObjectName(objectName);
        // The hints ask for URL characters only, with no predictive text and no automatic
        // capitals.
        field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        block->addWidget(field);
        auto* help = new QLabel(helper);
        help->setObjectName(objectName + QStringLiteral("Helper"));
        help->setWordWrap(true);
        help->setContentsMargins(0, 0, 0, 8);
        block->addWidget(help);
        if (helperLabel)
            *helperLabel = help;
        return field;
    };
    m_devUrl = addressField(QStringLiteral("Dev server URL"), QStringLiteral("Used by debug/profile builds"),
                            QStringLiteral("settingsDevServerUrl"), nullptr);
    // textEdited fires only for the user's typing, not for the loader's setText, so loading the
    // stored URL does not store it again.
    connect(m_devUrl, &QLineEdit::textEdited, this,
            [](const QString& text) { SettingsManager::setDevServerUrl(text); });
    m_prodUrl = addressField(QStringLiteral("Prod server URL"), QStringLiteral("Used by release builds"),
                             QStringLiteral("settingsProdServerUrl"), &m_prodUrlHelper);
    // Stored when editing ends, not at each key: a half-typed address would get the next sync's token.
    connect(m_prodUrl, &QLineEdit::editingFinished, this, &SettingsPage::storeProdServerUrlIfEdited);

    // A5, A6.
    block->addSpacing(8);
    block->addWidget(boldLabel(QStringLiteral("Database file")));
    // This placeholder stays until the database-file loader finishes, or for good if the AppState
    // is gone by then.
    m_databaseFile = new QLabel(QStringLiteral("Loading..."));
    m_databaseFile->setObjectName(QStringLiteral("settingsDatabaseFile"));
    m_databaseFile->setWordWrap(true);
    m_databaseFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_databaseFile->setContentsMargins(0, 0, 0, 8);
    block->addWidget(m_databaseFile);
    block->addWidget(boldLabel(QStringLiteral("Backup dir")));
    // startLoaders replaces this text before it returns.
    m_downloadsFolder = new QLabel(QStringLiteral("Loading..."));
    m_downloadsFolder->setObjectName(QStringLiteral("settingsDownloadsFolder"));
    m_downloadsFolder->setWordWrap(true);
    m_downloadsFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_downloadsFolder->setContentsMargins(0, 0, 0, 8);
    block->addWidget(m_downloadsFolder);

    // A7.
    QPushButton* viewDb = actionButton(QStringLiteral("View DB"), QStringLiteral("settingsViewDb"));
    connect(viewDb, &QPushButton::clicked, this, [this] { openDebugDbViewer(m_state); });
    block->addWidget(row(boldLabel(QStringLiteral("View database")), {viewDb}));

    // A8-A10.
    QPushButton* reset = actionButton(QStringLiteral("Reset DB"), QStringLiteral("settingsResetDb"));
    connect(reset, &QPushButton::clicked, this,
            [this] { runOperation([this] { return SettingsActions::resetDatabase(this, m_state); }); });
    block->addWidget(row(boldLabel(QStringLiteral("Reset database")), {reset}));
    block->addWidget(explanation(QStringLiteral("Reset database to it's default 'new installation' state.")));
    // Nothing to diagnose on this platform.
    QPushButton* diags = actionButton(QStringLiteral("Run diags"), QStringLiteral("settingsRunDiags"));
    block->addWidget(row(boldLabel(QStringLiteral("Notification diagnostics")), {diags}));

    m_column->addWidget(m_adminBlock);
    // Visibility starts from the member's initial value, and the admin-mode loader corrects it.
    m_adminBlock->setVisible(m_adminMode);
}

// Runs one loader and counts it in m_pendingLoads, which goes up before the coroutine starts.
// startLoaders starts twelve loaders this way, and loaded is emitted each time the count falls
// back to zero.
void SettingsPage::loadOne(std::function<QCoro::Task<void>()> loader)
{
    ++m_pendingLoads;
    const QPointer<SettingsPage> page(this);
    [](QPointer<SettingsPage> page, std::function<QCoro::Task<void>()> loader) -> QCoro::Task<void> {
        try {
            // Only a std::exception is caught, and the row then keeps its initial value.
            co_await loader();
        } catch (const std::exception&) {
            // The row keeps its initial value.
        }
        // The count goes down even after a failed loader. When the page is gone, nothing is
        // touched.
        if (page && --page->m_pendingLoads == 0)
            emit page->loaded();
    }(page, std::move(loader));
}

void SettingsPage::startLoaders()
{
    // Each loader touches the page only while it is still there.
    const auto guarded = [this](auto body) {
        const QPointer<SettingsPage> page(this);
        return [page, body]() -> QCoro::Task<void> { co_await body(page); };
    };
    loadOne(guarded([](QPointer<SettingsPage> page) -> QCoro::Task<void> {
        const bool on = co_await SettingsManager::isAdminMode();
        if (page) {
            // The member, the block's visibility and the version line all change together, as in
            // setAdminModeHere.
            page->m_adminMode = on;
            page->m_adminBlock->setVisible(on);
            page->showVersionLine();
        }
    }));
    loadOne(guarded([](QPointer<SettingsPage> page) -> QCoro::Task<void> {
        const QString format = co_await SettingsManager::getTimeFormat();
        if (page)
            selectData(page->m_timeFormat, format);
    }));
    using AnimationGetter = QCoro::Task<std::optional<QString>> (*)();
    // The getter type is shared with the sound rows below, which have the same signature.
    const std::pair<AnimationGetter, QComboBox * SettingsPage::*> animationRows[] = {
        {SettingsManager::getDoneAnimation, &SettingsPage::m_doneAnimation},
        {SettingsManager::getDeletedAnimation, &SettingsPage::m_deletedAnimation},
        {SettingsManager::getMoveAnimation, &SettingsPage::m_moveAnimation},
    };
    const std::pair<QToolButton * SettingsPage::*, int> animationPreviews[] = {
        {&SettingsPage::m_donePreview, 0}, {&SettingsPage::m_deletedPreview, 1}, {&SettingsPage::m_movePreview, 2}};
    // Both tables are indexed together, so each box is paired with its own preview.
    for (int i = 0; i < 3; ++i) {
        const AnimationGetter get = animationRows[i].first;
        const auto box = animationRows[i].second;
        const auto preview = animationPreviews[i].first;
        loadOne(guarded([get, box, preview](QPointer<SettingsPage> page) -> QCoro::Task<void> {
            const std::optional<QString> name = co_await get();
            if (page) {
                // The stored optional name is turned into the value to look up. A value that is
                // not in the list leaves the box with no selection, which disables its preview.
                selectData(page->*box, SettingsActions::shownAnimationName(name));
                page->showAnimationPreview(page->*box, page->*preview);
            }
        }));
    }
    const std::tuple<AnimationGetter, QComboBox * SettingsPage::*, QToolButton * SettingsPage::*> soundRows[] = {
        {SettingsManager::getAlarmSoundTask, &SettingsPage::m_taskSound, &SettingsPage::m_taskSoundPreview},
        {SettingsManager::getAlarmSoundAppt, &SettingsPage::m_apptSound, &SettingsPage::m_apptSoundPreview},
    };
    // Each tuple holds the getter, the drop-down member and the preview member of one sound.
    for (const auto& [get, box, preview] : soundRows) {
        loadOne(guarded([get, box, preview](QPointer<SettingsPage> page) -> QCoro::Task<void> {
            const std::optional<QString> name = co_await get();
            if (page) {
                // The box and its preview are handled as for the animations, through
                // shownSoundName.
                selectData(page->*box, shownSoundName(name));
                page->showSoundPreview(page->*box, page->*preview);
            }
        }));
    }
    loadOne(guarded([](QPointer<SettingsPage> page) -> QCoro::Task<void> {
        // loadBackupValues checks the page again after its own awaits.
        if (page)
            co_await page->loadBackupValues();
    }));
    loadOne(guarded([](QPointer<SettingsPage> page) -> QCoro::Task<void> {
        const bool warn = co_await SettingsManager::getWarnNoNotifications();
        if (page)
            page->m_warnNoNotifications->setChecked(warn);
    }));
    loadOne(guarded([](QPointer<SettingsPage> page) -> QCoro::Task<void> {
        const PackageInfo info = co_await PackageInfo::fromPlatform();
        if (page) {
            page->m_version = info.version;
            page->m_build = info.buildNumber;
            // showVersionLine writes nothing until this flag is set. Because the line also shows
            // admin mode, whichever of this loader and the admin-mode loader ends last writes the
            // final text.
            page->m_versionLoaded = true;
            page->showVersionLine();
        }
    }));
    loadOne(guarded([](QPointer<SettingsPage> page) -> QCoro::Task<void> {
        const QString dev = co_await SettingsManager::getDevServerUrl();
        // The URLs are read one after the other. setText fires neither textEdited nor
        // editingFinished, so nothing is stored back.
        const QString prod = co_await SettingsManager::getProdServerUrl();
        if (page) {
            page->m_devUrl->setText(dev);
            page->m_prodUrl->setText(prod);
            // This records the stored value, so that storeProdServerUrlIfEdited can tell a real
            // edit from unchanged text.
            page->m_storedProdUrl = prod;
        }
    }));
    // The state is captured as a QPointer when the loader is set up. If the AppState is gone, the
    // loader ends without changing anything.
    loadOne(guarded([state = QPointer<AppState>(m_state)](QPointer<SettingsPage> page) -> QCoro::Task<void> {
        if (!state)
            co_return;
        const QString path = co_await state->database().getDatabaseFileNameStr();
        if (page)
            page->m_databaseFile->setText(path);
    }));
    // The downloads folder is read synchronously. A failure or an empty path shows "Error loading
    // directory".
    QString downloads;
    try {
        downloads = getCrossPlatformDownloadsDirectory();
    } catch (const std::exception&) {
    }
    m_downloadsFolder->setText(downloads.isEmpty() ? QStringLiteral("Error loading directory") : downloads);
}

// Reads the three stored values one after another. It writes the members and rows only if the page
// survived all three awaits, because this may no longer exist after them.
QCoro::Task<void> SettingsPage::loadBackupValues()
{
    const QPointer<SettingsPage> page(this);
    const bool enabled = co_await SettingsManager::isAutoBackupEnabled();
    const QString frequency = co_await SettingsManager::getAutoBackupFrequency();
    const std::optional<QDateTime> last = co_await SettingsManager::getLastAutoBackupUtc();
    if (!page)
        co_return;
    m_autoBackupEnabled = enabled;
    m_autoBackupFrequency = frequency;
    m_lastAutoBackup = last;
    showBackupValues();
}

void SettingsPage::showBackupValues()
{
    // The widgets are set from the members, so they show the last known values whatever triggered
    // the redraw.
    m_autoBackup->setChecked(m_autoBackupEnabled);
    selectData(m_frequency, m_autoBackupFrequency);
    // The frequency box is disabled while automatic backups are off, but it still shows its value.
    m_frequency->setEnabled(m_autoBackupEnabled);
    m_lastBackup->setText(lastAutoBackupText(m_lastAutoBackup));
    // Asked again at every redraw: it also makes the folder when it has gone.
    QString folder;
    try {
        folder = BackupManager::getAutoBackupDir();
    } catch (const std::exception&) {
        // A thrown std::exception shows "unavailable" in place of the folder.
        folder = QStringLiteral("unavailable");
    }
    m_backupLocation->setText(QStringLiteral("Location: ") + folder);
}

void SettingsPage::showVersionLine()
{
    // The text stays empty until the package info has loaded.
    m_versionLine->setText(m_versionLoaded ? settingsVersionLine(m_version, m_build, m_adminMode) : QString());
}

void SettingsPage::onVersionTapped()
{
    // Only the tap that m_taps reports as completing its series goes on. Every other tap just gets
    // counted at the current clock time.
    if (!m_taps.tap(m_clock()))
        return;
    // The page flips its own mode first, then the AppState is toggled, and then the new value is
    // saved without awaiting it.
    setAdminModeHere(!m_adminMode);
    if (m_state)
        m_state->toggleAdminMode();
    SettingsManager::setAdminMode(m_adminMode);
}

void SettingsPage::setAdminModeHere(bool on)
{
    m_adminMode = on;
    m_adminBlock->setVisible(on);
    showVersionLine();
}

void SettingsPage::showAnimationPreview(QComboBox* box, QToolButton* preview)
{
    // A preview is playable only when an item is selected and that item is not "None". At startup
    // the index is -1, so the preview is disabled and has no icon.
    const bool playable = box->currentIndex() >= 0 && box->currentData().toString() != QLatin1String("None");
    preview->setEnabled(playable);
    preview->setIcon(playable ? settingsIcon(SettingsIcon::Play) : QIcon());
}

void SettingsPage::showSoundPreview(QComboBox* box, QToolButton* preview)
{
    // A sound is playable only when an item is selected, its name maps to a file stem, and
    // canPreviewAlarmSound accepts that stem.
    const bool playable =
        box->currentIndex() >= 0 && canPreviewAlarmSound(alarmSoundFileStem(box->currentData().toString()));
    preview->setEnabled(playable);
    preview->setIcon(playable ? settingsIcon(SettingsIcon::Play) : QIcon());
}

void SettingsPage::openAutoBackupPicker()
{
    // When autoBackupsToChoose returns nullopt, no dialog opens.
    const std::optional<QList<QFileInfo>> backups = SettingsActions::autoBackupsToChoose();
    if (!backups)
        return;
    // The dialog is created without a parent. The navigator opens it when one exists, and
    // otherwise it is deleted later.
    auto* dialog = new AutoBackupsDialog(*backups);
    connect(dialog, &AutoBackupsDialog::exportRequested, this, [this](const QFileInfo& file) {
        runOperation([this, file] { return SettingsActions::exportAutoBackup(this, file); });
    });
    // The restore handler holds a QPointer to the dialog, so it closes the dialog only while it is
    // still open.
    const QPointer<AutoBackupsDialog> open(dialog);
    connect(dialog, &AutoBackupsDialog::restoreRequested, this, [this, open](const QFileInfo& file) {
        runOperation([this, open, file]() -> QCoro::Task<void> {
            const QPointer<SettingsPage> page(this);
            // A failed restore, or a page gone during it, leaves the dialog open and reloads
            // nothing.
            if (!co_await SettingsActions::restoreAutoBackup(this, m_state, file) || !page)
                co_return;
            if (open)
                open->accept();
            // The dialog closes before the backup values are read again.
            co_await loadBackupValues();
        });
    });
    if (Navigator* navigator = AppKeys::navigator())
        navigator->openDialog(dialog);
    else
        dialog->deleteLater();
}

void SettingsPage::removeOldTasks()
{
    runOperation([this]() -> QCoro::Task<void> {
        const QPointer<SettingsPage> page(this);
        const QDate today = localDateOf(Clock::nowUtc());
        DateTimeSpinnerOptions options;
        // The dates run from 1 January ten years back (the year of today minus 10) through today,
        // with past dates only.
        options.firstDate = QDate(today.year() - 10, 1, 1);
        options.lastDate = today;
        options.initialDate = removeOldInitialDate(Clock::nowUtc());
        options.isAllDay = false;
        options.showTime = false;
        options.showQuickDays = false;
        options.pastDatesOnly = true;
        options.title = QStringLiteral("Remove old tasks");
        options.message = QStringLiteral(
            "Remove tasks which were completed before this date. Once you do this, deleted tasks cannot be "
            "recovered, so you might want to export them to a file or make a backup first.");
        // The page's picker is awaited, which is the spinner dialog from the constructor.
        const std::optional<QDate> picked = co_await m_datePicker(options);
        // A cancelled picker, or a page gone while the picker was open, removes nothing.
        if (!picked || !page)
            co_return;
        co_await SettingsActions::removeOldTasks(this, m_state, *picked);
    });
}

void SettingsPage::runOperation(std::function<QCoro::Task<void>()> operation)
{
    const QPointer<SettingsPage> page(this);
    // The operation runs in a detached coroutine that holds the page as a QPointer, so the page is
    // touched only while it still exists.
    [](QPointer<SettingsPage> page, std::function<QCoro::Task<void>()> operation) -> QCoro::Task<void> {
        try {
            co_await operation();
        } catch (const std::exception& e) {
            // The std::exception's message is shown in a snack bar, with the second argument true
            // as for the page's other failure messages.
            if (page)
                AppSnackBar::show(QString::fromUtf8(e.what()), true, AppSnackBar::kScreenDurationMs);
        }
        // operationFinished is emitted after a success or after a caught std::exception.
        if (page)
            emit page->operationFinished();
    }(page, std::move(operation));
}

void SettingsPage::storeProdServerUrlIfEdited()
{
    const QString text = m_prodUrl->text();
    // The comparison trims the text, so stored text with only a trailing space added counts as
    // unchanged. Then nothing is stored and the helper text is reset.
    if (text.trimmed() == m_storedProdUrl) {
        m_prodUrlHelper->setText(QStringLiteral("Used by release builds"));
        return;
    }
    const QPointer<SettingsPage> page(this);
    // The text is copied into the coroutine. On success the trimmed text becomes the stored value,
    // and on failure the helper asks for an https address.
    [](QPointer<SettingsPage> page, QString text) -> QCoro::Task<void> {
        const bool stored = co_await SettingsActions::storeProdServerUrl(text);
        if (!page)
            co_return;
        if (stored)
            page->m_storedProdUrl = text.trimmed();
        page->m_prodUrlHelper->setText(stored ? QStringLiteral("Used by release builds")
                                              : QStringLiteral("Use an https address (http only for this computer)."));
        // operationFinished is emitted only on this path, not when the text was unchanged.
        emit page->operationFinished();
    }(page, text);
}

void SettingsPage::hideEvent(QHideEvent* event)
{
    // Leaving the page ends the editing of the address.
    if (m_prodUrl && m_prodUrl->isVisibleTo(this))
        storeProdServerUrlIfEdited();
    QWidget::hideEvent(event);
}

void SettingsPage::goBack()
{
    // The address is stored first. The page pops only while it is the navigator's current page, so
    // a Back press never pops another page.
    storeProdServerUrlIfEdited();
    Navigator* navigator = AppKeys::navigator();
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

SettingsPage* openSettingsPage(AppState* state)
{
    // Without a navigator, no page is created.
    Navigator* navigator = AppKeys::navigator();
    if (!navigator)
        return nullptr;
    // The page is created without a parent and handed to the navigator by push.
    auto* page = new SettingsPage(state);
    navigator->push(page);
    return page;
}
