/*
 * A test base for the save and move operations that records each snack bar shown, counts alarm
 * clears and schedules, and builds TaskOperations over the store and a real EntryFades. SetUp
 * installs the snack-bar sink and the counting notification manager, and TearDown removes both, so
 * nothing outlives the fixture whose members they write to.
 */
#pragma once

// The edit store (four lists, series helpers) behind the test host, with item animations off, questions
// answered from a queue, snack bars recorded and alarm steps counted: for the save of a stored item and
// the moves.

#include "support/edit_store_fixture.h"
#include "support/label_prompter.h"
#include "support/run_task.h"
#include "support/test_host.h"

#include "services/animation/entry_fades.h"
#include "services/desktop/notification_manager.h"
#include "services/editing/task_operations.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/settings_manager.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

struct ShownSnack {
    QString text;
    bool isError = false;
    // Defaulted equality lets tests compare whole vectors of snacks with EXPECT_EQ; PrintTo below
    // makes a failing comparison show the text and the error mark.
    bool operator==(const ShownSnack&) const = default;
};

inline void PrintTo(const ShownSnack& m, std::ostream* os)
{
    *os << '"' << m.text.toStdString() << '"' << (m.isError ? " (error)" : "");
}

// Counts the platform's alarm steps.
class CountingNotifications : public NotificationManager {
public:
    // Holds pointers to counters the fixture owns; each override only bumps its counter and
    // finishes at once, so no platform alarm is touched.
    CountingNotifications(int* cleared, int* scheduled)
        : m_cleared(cleared)
        , m_scheduled(scheduled)
    {
    }
    QCoro::Task<void> clearTaskAlarms() override
    {
        ++*m_cleared;
        co_return;
    }
    QCoro::Task<void> scheduleAlarm(int) override
    {
        ++*m_scheduled;
        co_return;
    }

private:
    int* m_cleared;
    int* m_scheduled;
};

class EditOperationsFixture : public EditStoreFixture {
public:
    void SetUp() override
    {
        EditStoreFixture::SetUp();
        SettingsManager::reset();
        // The three animation settings are stored as None before ensureDefaults runs, so the item
        // animations are off when the defaults are filled in.
        for (const char* key : {"doneAnimation", "deletedAnimation", "moveAnimation"})
            m_host.settings().setStored(QString::fromLatin1(key), QStringLiteral("None"));
        runTask(SettingsManager::ensureDefaults());
        // The third argument of the snack call is dropped: only the text and the error flag are
        // recorded.
        AppSnackBar::install([this](const QString& text, bool isError, int) { m_snacks.push_back({text, isError}); });
        NotificationManager::install(std::make_unique<CountingNotifications>(&m_alarmsCleared, &m_alarmsScheduled));
    }
    void TearDown() override
    {
        // Both hooks point into this fixture, so they are cleared before its members go away.
        NotificationManager::install(nullptr);
        AppSnackBar::install({});
        SettingsManager::reset();
    }

    std::vector<QString> titlesAsked() const
    {
        std::vector<QString> titles;
        for (const PromptRequest& request : m_prompter.asked())
            titles.push_back(request.title);
        return titles;
    }
    static std::vector<QString> buttonLabels(const PromptRequest& request)
    {
        std::vector<QString> labels;
        for (const PromptButton& button : request.buttons)
            labels.push_back(button.label);
        return labels;
    }

    TestHost m_host;
    LabelPrompter m_prompter;
    std::vector<ShownSnack> m_snacks;
    int m_alarmsCleared = 0;
    int m_alarmsScheduled = 0;
    EntryFades m_fades;
    // Declared after m_fades, so the fades it is built with already exist; m_database comes from
    // the base fixture.
    TaskOperations m_operations{m_database, m_fades};
};
