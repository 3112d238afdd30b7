#pragma once

#include "presentation/settings_page_values.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class AppBar;
class AppState;
class AppSwitch;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
struct DateTimeSpinnerOptions;

// The full page "Settings": one scrolling column of preferences, backups, exports and data operations,
// and, in admin mode (seven quick taps on the version line), a block of maintenance rows. Every value is
// shown as soon as its setting has been read; every change is shown first and stored after.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // Microseconds of a monotonic clock; the taps on the version line are timed with it.
    using MonotonicClock = std::function<qint64()>;
    // The "Remove old tasks" date question; the picked date, or none when cancelled.
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(DateTimeSpinnerOptions)>;

    explicit SettingsPage(AppState* state, QWidget* parent = nullptr);
    ~SettingsPage() override;

    void setMonotonicClock(MonotonicClock clock) { m_clock = std::move(clock); }
    void setDatePicker(DatePicker picker) { m_datePicker = std::move(picker); }

    bool adminMode() const { return m_adminMode; }
    // How many settings have been read and shown; loaded() comes when all have.
    bool isLoaded() const { return m_pendingLoads == 0; }

signals:
    void loaded();
    // A data operation started from the page has finished (tests wait for it).
    void operationFinished();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildRows();
    void buildVersionRows();
    void buildTimeFormatRow();
    void buildAnimationRows();
    void buildSoundRows();
    void buildBackupRows();
    void buildAutoBackupRows();
    void buildExportRows();
    void buildMaintenanceRows();
    void buildAlarmWarningRow();
    void buildAdminRows();
    void startLoaders();
    void loadOne(std::function<QCoro::Task<void>()> loader);
    QCoro::Task<void> loadBackupValues();
    void showBackupValues();
    void showVersionLine();
    void onVersionTapped();
    void setAdminModeHere(bool on);
    void showAnimationPreview(QComboBox* box, QToolButton* preview);
    void showSoundPreview(QComboBox* box, QToolButton* preview);
    void openAutoBackupPicker();
    void removeOldTasks();
    void runOperation(std::function<QCoro::Task<void>()> operation);
    void storeProdServerUrlIfEdited();
    void goBack();

    AppState* m_state;
    MonotonicClock m_clock;
    DatePicker m_datePicker;
    AdminTapCounter m_taps;
    bool m_adminMode = false;
    int m_pendingLoads = 0;
    QString m_version;
    QString m_build;
    bool m_versionLoaded = false;
    bool m_autoBackupEnabled = true;
    QString m_autoBackupFrequency = QStringLiteral("daily");
    std::optional<QDateTime> m_lastAutoBackup;
    QString m_storedProdUrl;

    AppBar* m_appBar;
    QVBoxLayout* m_column = nullptr;
    QPushButton* m_versionLine = nullptr;
    QComboBox* m_timeFormat = nullptr;
    QComboBox* m_doneAnimation = nullptr;
    QComboBox* m_deletedAnimation = nullptr;
    QComboBox* m_moveAnimation = nullptr;
    QToolButton* m_donePreview = nullptr;
    QToolButton* m_deletedPreview = nullptr;
    QToolButton* m_movePreview = nullptr;
    QComboBox* m_taskSound = nullptr;
    QComboBox* m_apptSound = nullptr;
    QToolButton* m_taskSoundPreview = nullptr;
    QToolButton* m_apptSoundPreview = nullptr;
    AppSwitch* m_autoBackup = nullptr;
    QComboBox* m_frequency = nullptr;
    QLabel* m_lastBackup = nullptr;
    QLabel* m_backupLocation = nullptr;
    AppSwitch* m_warnNoNotifications = nullptr;
    QWidget* m_adminBlock = nullptr;
    QLineEdit* m_devUrl = nullptr;
    QLineEdit* m_prodUrl = nullptr;
    QLabel* m_prodUrlHelper = nullptr;
    QLabel* m_databaseFile = nullptr;
    QLabel* m_downloadsFolder = nullptr;
};

// Opens the settings page on top of the app-wide navigator's pages; null without a navigator.
SettingsPage* openSettingsPage(AppState* state);
