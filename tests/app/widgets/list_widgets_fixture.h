#pragma once

// The application state over a store in a temporary folder (bootstrapped: the three first lists, the
// first one selected), with the app-wide navigator and snack-bar host on a shown 1000 x 700 window whose
// first page is `page` (a plain widget to put views on). Every snack bar shown is recorded.

#include "app/widgets/kit_test_window.h"
#include "database/app_database.h"
#include "domain/clock.h"
#include "operations/app_connection.h"
#include "services/app_state.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "support/run_task.h"
#include "support/test_host.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class ListWidgetsFixture : public KitWindowTest {
protected:
    void SetUp() override
    {
        SettingsManager::reset();
        CredentialStore::reset();
        ASSERT_TRUE(m_dir.isValid());
        KitWindowTest::SetUp();
    }
    void beforeShow() override
    {
        state = std::make_unique<AppState>(
            std::make_unique<AppDatabase>(openAppConnection(m_dir.filePath(QStringLiteral("support")), QString())));
        if (bootstrapState())
            runTask(state->bootstrap());
    }

    void TearDown() override
    {
        // Replies already queued reach the state's operations while it still exists; what still waits is
        // answered before it goes, as at the app's end.
        QCoreApplication::processEvents();
        host.closeAppChannel();
        KitWindowTest::TearDown();
        state.reset();
        Clock::reset();
        SettingsManager::reset();
        CredentialStore::reset();
    }

    QSize windowSize() const override { return {1000, 700}; }
    QWidget* makeFirstPage() override
    {
        page = new QWidget;
        page->setObjectName(QStringLiteral("testPage"));
        new QVBoxLayout(page);
        return page;
    }

    virtual bool bootstrapState() const { return true; }

    AppDatabase& db() { return state->database(); }
    std::vector<TaskList> storedLists() { return runTask(db().getAllTaskLists()); }
    QStringList listIds() const
    {
        QStringList ids;
        for (const TaskList& list : state->lists())
            ids << list.id;
        return ids;
    }
    // The setting as the app stored it through the host.
    engine::Value storedSetting(const char* key) { return host.settings().stored(QString::fromLatin1(key)); }

    // Places a view on the test page.
    template <class W>
    W* place(W* widget)
    {
        page->layout()->addWidget(widget);
        widget->show();
        return widget;
    }

    // The visible dialog of a type, if any.
    template <class D>
    D* openDialog() const
    {
        for (D* dialog : window->findChildren<D*>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    TestHost host;
    QTemporaryDir m_dir;
    QWidget* page = nullptr;
    std::unique_ptr<AppState> state;
};
