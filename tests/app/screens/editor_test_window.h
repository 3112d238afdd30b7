#pragma once

// The kit's test window with the app-wide navigator and snack-bar host installed, a queued prompter,
// an editor key, and helpers to open an editor sheet and find widgets in it.

#include "app/widgets/kit_test_window.h"
#include "support/queued_prompter.h"
#include "support/test_host.h"

#include "presentation/editor_key.h"
#include "services/settings/settings_manager.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/snack_bar_host.h"

class EditorWindowTest : public KitWindowTest {
protected:
    void SetUp() override
    {
        SettingsManager::reset();
        KitWindowTest::SetUp();
    }
    void TearDown() override
    {
        KitWindowTest::TearDown();
        SettingsManager::reset();
    }

    // The app dialog on screen with that object name, or null.
    AppDialog* openDialog(const char* name) const
    {
        for (AppDialog* dialog : window->findChildren<AppDialog*>(QString::fromLatin1(name))) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Opens content in a sheet through the navigator, as the app does.
    BottomSheet* openInSheet(QWidget* content)
    {
        auto* sheet = new BottomSheet(window.get());
        sheet->setContent(content);
        navigator->openSheet(sheet);
        return sheet;
    }

    template <class T>
    T* find(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    // Visible as the user would see it (its sheet is shown).
    bool shown(const char* name) const
    {
        QWidget* w = find<QWidget>(name);
        return w && w->isVisible();
    }

    TestHost host;
    QueuedPrompter prompter;
    EditorKey editorKey;
};
