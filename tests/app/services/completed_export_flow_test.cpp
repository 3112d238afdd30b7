/*
 * Tests the completed-items export flow. First a lists question, then a format question with
 * buttons, then the host's save panel, then writing the file and a snack-bar report. Each test
 * boots an AppState on a fresh database in a temporary folder and waits until its three lists
 * exist. The clock is fixed at 09:05 on 2025-01-06 local time, which sets the suggested file
 * names. LabelPrompter and the host's file panels answer in queued order, and an unqueued question
 * counts as dismissed.
 */
#include "services/completed_export_flow.h"

#include "operations_fixture.h"
#include "support/label_prompter.h"

#include "domain/completed_exports.h"
#include "engine/whole_file_writer.h"
#include "services/app_state.h"
#include "services/files/backup_manager.h"
#include "services/settings/credential_store.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// An unreadable file gives a marker string, so comparisons fail with a readable value instead of
// stopping the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable)";
    return file.readAll();
}

class CompletedExportFlowTest : public ::testing::Test {
protected:
    // The lists created during bootstrap appear asynchronously, so SetUp waits up to 5000 ms for
    // all three. Their order is taken as the user's order.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SettingsManager::reset();
        CredentialStore::reset();
        // Five past nine in the morning, local time.
        Clock::setNowFunction([] { return localAt(2025, 1, 6, 9, 5).toUTC(); });
        AppSnackBar::install([this](const QString& text, bool isError, int durationMs) {
            snacks.push_back({text, isError, durationMs});
        });
        state = std::make_unique<AppState>(
            std::make_unique<AppDatabase>(openAppConnection(m_dir.filePath(QStringLiteral("support")), QString())));
        runTask(state->bootstrap());
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->lists().size() == 3; }, 5000));
        lists = state->lists();
    }
    void TearDown() override
    {
        // Pending events are delivered while state still exists, before it is destroyed.
        QCoreApplication::processEvents();
        state.reset();
        AppSnackBar::install({});
        Clock::reset();
        SettingsManager::reset();
        CredentialStore::reset();
    }

    // Inserts an item of the list's own kind, already completed at the given time, stored in UTC.
    void complete(const TaskList& list, const QString& title, const QDateTime& at)
    {
        TasksCompanion task = newTask(list.id, title);
        task.type = newItemKindIn(list.type);
        task.dateTimeCompleted = at.toUTC();
        runTask(state->database().insertTask(task));
    }
    QSet<QString> allIds() const
    {
        QSet<QString> ids;
        for (const TaskList& list : lists)
            ids.insert(list.id);
        return ids;
    }
    QString target(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // The lambda tells the flow whether the page is still shown. Setting shown to false simulates
    // a closed page.
    void run()
    {
        runTask(exportCompletedItems(state.get(), [this] { return shown; }));
    }
    QStringList titlesAsked() const
    {
        QStringList titles;
        for (const PromptRequest& request : prompter.asked())
            titles << request.title;
        return titles;
    }

    TestHost host;
    LabelPrompter prompter;
    QTemporaryDir m_dir;
    std::unique_ptr<AppState> state;
    std::vector<TaskList> lists;
    std::vector<SnackMessage> snacks;
    bool shown = true;
};

// Only lists[0] is chosen, so the item completed in lists[2] must not appear in the file. The file
// must match completedAsText over all tasks restricted to the chosen list.
TEST_F(CompletedExportFlowTest, ExportsTheChosenListsInTheChosenFormatToTheChosenFile)
{
    complete(lists[0], "first", localAt(2025, 1, 5, 8, 0));
    complete(lists[2], "other", localAt(2025, 1, 5, 9, 0));
    prompter.queueLists(QSet<QString>{lists[0].id});
    prompter.queue("Text (.txt)");
    host.filePanels().queueAnswer(target("out.txt"));
    run();

    ASSERT_EQ(prompter.listsAsked().size(), 1u);
    const ListsPromptRequest& asked = prompter.listsAsked().front();
    EXPECT_EQ(asked.title, "Export which lists?");
    EXPECT_EQ(asked.acceptLabel, "Next");
    ASSERT_EQ(asked.lists.size(), 3u);
    EXPECT_EQ(asked.lists[1], std::make_pair(lists[1].id, lists[1].title)) << "the lists in the user's order";
    ASSERT_EQ(prompter.asked().size(), 1u);
    const PromptRequest& format = prompter.asked().front();
    EXPECT_EQ(format.title, "Export as");
    QStringList labels;
    for (const PromptButton& button : format.buttons)
        labels << button.label;
    EXPECT_EQ(labels, QStringList({"Text (.txt)", "Rich text (.rtf)", "iCalendar (.ics)", "Cancel"}));

    ASSERT_EQ(host.filePanels().calls().size(), 1);
    const engine::Value& panel = host.filePanels().calls()[0].args;
    // The name is built from the fixed clock: 2025-01-06 09:05 local gives 2025-01-06_09-05.
    EXPECT_EQ(panel[u"suggestedName"].toString(), "2025-01-06_09-05-brambleworx-export.txt");
    EXPECT_EQ(panel[u"filters"].toList(), engine::ValueList({engine::Value("Text (*.txt)")}));
    EXPECT_EQ(panel[u"directory"].toString(), getCrossPlatformDownloadsDirectory()) << "where the panel starts";
    EXPECT_EQ(readFile(target("out.txt")),
              completedAsText({lists[0]}, runTask(state->database().getAllTasks())).toUtf8());
    EXPECT_TRUE(readFile(target("out.txt")).contains("first"));
    EXPECT_FALSE(readFile(target("out.txt")).contains("other"));
    EXPECT_EQ(snacks, (std::vector<SnackMessage>{{"File '" + target("out.txt") + "' saved.", false, 4000}}));
}

// For RTF and iCalendar, each case checks that the panel offers only that format's filter, the
// suggested extension, and how the file starts. The é in the iCalendar file must be written as
// UTF-8.
TEST_F(CompletedExportFlowTest, EachFormatHasItsTypeAndExtension)
{
    complete(lists[0], QString::fromUtf8("caf\xC3\xA9"), localAt(2025, 1, 5, 8, 0));
    struct Case {
        const char* label;
        const char* filter;
        const char* name;
        const char* starts;
    };
    const Case cases[] = {
        {"Rich text (.rtf)", "Rich text (*.rtf)", "2025-01-06_09-05-brambleworx-export.rtf", "{\\rtf1"},
        {"iCalendar (.ics)", "Calendar (*.ics)", "2025-01-06_09-05-brambleworx-export.ics", "BEGIN:VCALENDAR\r\n"},
    };
    for (const Case& c : cases) {
        host.filePanels().clearCalls();
        prompter.queueLists(allIds());
        prompter.queue(c.label);
        host.filePanels().queueAnswer(target(c.name));
        run();
        ASSERT_EQ(host.filePanels().calls().size(), 1) << c.label;
        EXPECT_EQ(host.filePanels().calls()[0].args[u"filters"].toList(), engine::ValueList({engine::Value(c.filter)}));
        EXPECT_EQ(host.filePanels().calls()[0].args[u"suggestedName"].toString(), c.name);
        EXPECT_TRUE(readFile(target(c.name)).startsWith(c.starts)) << c.label;
    }
    EXPECT_TRUE(readFile(target(cases[1].name)).contains(QString::fromUtf8("caf\xC3\xA9").toUtf8())) << "UTF-8";
}

// Every way of stopping (dismissing the lists, Cancel, dismissing the format question, cancelling
// the panel, a page no longer shown) ends with no message and no file.
TEST_F(CompletedExportFlowTest, StopsQuietlyWhenAQuestionIsCancelledOrThePageIsGone)
{
    complete(lists[0], "done", localAt(2025, 1, 5, 8, 0));

    run(); // the lists dismissed
    EXPECT_TRUE(prompter.asked().empty());

    prompter.queueLists(allIds());
    prompter.queue("Cancel");
    run();
    prompter.queueLists(allIds());
    prompter.queueDismissal();
    run();
    EXPECT_EQ(titlesAsked(), QStringList({"Export as", "Export as"}));

    prompter.queueLists(allIds());
    prompter.queue("Text (.txt)");
    host.filePanels().queueCancel();
    run();
    EXPECT_EQ(host.filePanels().calls().size(), 1);

    // With the page gone, the lists question is not even asked, so four lists questions remain and
    // the answer queued here goes unused.
    shown = false;
    prompter.queueLists(allIds());
    run();
    EXPECT_EQ(prompter.listsAsked().size(), 4u) << "not even asked";
    EXPECT_TRUE(snacks.empty());
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
}

// No item in the chosen lists is completed, so the flow reports that directly and skips the format
// question.
TEST_F(CompletedExportFlowTest, NothingCompletedIsToldWithoutAskingTheFormat)
{
    complete(lists[1], "elsewhere", localAt(2025, 1, 5, 8, 0));
    prompter.queueLists(QSet<QString>{lists[0].id, lists[2].id});
    run();
    EXPECT_TRUE(prompter.asked().empty());
    EXPECT_EQ(snacks, (std::vector<SnackMessage>{
                          {"Nothing completed in the chosen lists, so nothing to export.", false, 4000}}));
}

// Each failure ends in one error snack bar whose text names the cause.
TEST_F(CompletedExportFlowTest, FailuresAreToldWithTheirCause)
{
    complete(lists[0], "done", localAt(2025, 1, 5, 8, 0));
    const auto exportTo = [&](const QString& path) {
        snacks.clear();
        prompter.queueLists(allIds());
        prompter.queue("Text (.txt)");
        host.filePanels().queueAnswer(path);
        run();
    };

    // A folder where the file should go.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.txt"));
    exportTo(target("taken.txt"));
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_TRUE(snacks[0].text.startsWith("Export failed: Could not write " + target("taken.txt")))
        << snacks[0].text.toStdString();
    EXPECT_TRUE(snacks[0].isError);

    {
        // Under a simulated full disk, the message ends with the system's reason and no partial
        // file is left.
        engine::SimulatedWriteFailure full;
        exportTo(target("full.txt"));
    }
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_EQ(snacks[0].text, "Export failed: Could not write " + target("full.txt") + ": No space left on device");
    EXPECT_FALSE(QFile::exists(target("full.txt")));

    snacks.clear();
    // A failed panel call is reported with the call's name, its code and its message.
    host.filePanels().failNextCall("panel-broken", "no panel");
    prompter.queueLists(allIds());
    prompter.queue("Text (.txt)");
    run();
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_EQ(snacks[0].text, "Export failed: file_panels.saveFile failed (panel-broken): no panel");

    snacks.clear();
    const std::size_t formatQuestions = prompter.asked().size();
    // Renaming the tasks table makes the read fail before the format question. The table is
    // renamed back afterwards so TearDown runs against the usual schema.
    state->database().core().execute("ALTER TABLE tasks RENAME TO tasks_gone");
    prompter.queueLists(allIds());
    run();
    EXPECT_EQ(prompter.asked().size(), formatQuestions) << "no format asked after a failed read";
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_TRUE(snacks[0].text.startsWith("Export failed: ")) << snacks[0].text.toStdString();
    EXPECT_TRUE(snacks[0].isError);
    state->database().core().execute("ALTER TABLE tasks_gone RENAME TO tasks");
}

} // namespace
