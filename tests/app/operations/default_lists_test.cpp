/*
 * Tests the lists a new database starts with. Opening a connection in an empty directory yields
 * three lists (memo, bucket and to-do), each holding one bold welcome item with fixed fields. The
 * first test pins Clock's now before opening, because the to-do item's deadline is worked out from
 * it; TearDown resets the clock afterwards. The second test tombstones all data and calls
 * makeDefaultLists directly. It checks that the additions raise a single tableUpdates signal
 * naming both tables.
 */
#include "database/app_database.h"
#include "domain/clock.h"
#include "domain/local_time.h"
#include "domain/timezone_utils.h"
#include "operations/default_lists.h"

#include "operations/app_connection.h"
#include "support/run_task.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class TzDefaultLists : public ::testing::Test {
protected:
    // Clock's now function is shared state, so it is reset so the pinned time cannot leak into
    // later tests.
    void TearDown() override { Clock::reset(); }

    QTemporaryDir m_dir;
};

TEST_F(TzDefaultLists, NewDatabaseHoldsThreeListsEachWithAWelcomeItem)
{
    // The clock must be pinned before the database is opened, since the lists and items already
    // exist right after opening.
    const QDateTime now = localDateTime(QDate(2024, 4, 10), QTime(14, 38, 27));
    Clock::setNowFunction([now] { return now; });
    AppDatabase db(openAppConnection(m_dir.path(), QString()));

    const auto lists = runTask(db.getAllTaskLists());
    ASSERT_EQ(lists.size(), 3u);
    const auto tasks = runTask(db.getAllTasks());
    ASSERT_EQ(tasks.size(), 3u);

    const std::vector<std::pair<QString, QString>> expectedLists{
        {"My memos", "memo"}, {"My bucket List", "bucket"}, {"My to-do list", "todo"}};
    for (const auto& [title, type] : expectedLists) {
        auto list = std::find_if(lists.begin(), lists.end(), [&](const TaskList& l) { return l.title == title; });
        ASSERT_NE(list, lists.end()) << title.toStdString();
        EXPECT_EQ(list->type, type);
        auto item = std::find_if(tasks.begin(), tasks.end(), [&](const Task& t) { return t.listId == list->id; });
        ASSERT_NE(item, tasks.end()) << "welcome item of " << title.toStdString();
        EXPECT_EQ(item->title, QStringLiteral("Welcome to the Brambleworx. Click me!"));
        // These fields are the same for every welcome item: bold title, not all-day, sort order
        // 1000000000, no series, not completed, no alerts.
        EXPECT_TRUE(item->titleBold);
        EXPECT_FALSE(item->isAllDay);
        EXPECT_EQ(item->timeToComplete, 0);
        EXPECT_EQ(item->sortOrder, 1000000000);
        EXPECT_EQ(item->seriesId, std::nullopt);
        EXPECT_EQ(item->dateTimeCompleted, std::nullopt);
        EXPECT_EQ(item->alertOffsets, std::nullopt);
        // The note is checked only in part: a fragment naming the website, and its closing
        // sentence.
        EXPECT_TRUE(item->note.contains(QStringLiteral("on the website 'https://brambleworx.example'.")));
        EXPECT_TRUE(item->note.endsWith(QStringLiteral("Now press 'Done' at the top of this window.")));

        if (type == QStringLiteral("memo")) {
            EXPECT_EQ(item->type, QStringLiteral("memo"));
            EXPECT_EQ(item->importance, 0);
            EXPECT_FALSE(item->deadlineUtc);
            // The memo item's note keeps its own line breaks, including a line holding a single
            // space.
            EXPECT_TRUE(item->note.contains(QStringLiteral("sort them. \n\n")));
            EXPECT_TRUE(item->note.contains(QStringLiteral("'https://brambleworx.example'.\n \nNow press")));
        } else if (type == QStringLiteral("bucket")) {
            EXPECT_EQ(item->type, QStringLiteral("bucket"));
            EXPECT_EQ(item->importance, 4);
            EXPECT_FALSE(item->deadlineUtc);
        } else {
            EXPECT_EQ(item->type, QStringLiteral("task"));
            EXPECT_EQ(item->importance, 0);
            ASSERT_TRUE(item->deadlineUtc);
            // Just due: 14:35:27 local, the minute a multiple of 5 and the seconds kept.
            EXPECT_EQ(toLocal(*item->deadlineUtc).time(), QTime(14, 35, 27));
            // Worked: now is 14:38:27, and 180 seconds earlier gives 14:35:27, so the minute lands
            // on 35 and the seconds stay.
            EXPECT_EQ(*item->deadlineUtc, now.addSecs(-180));
        }
    }
}

TEST(DefaultLists, ResetFormAddsThemInOneTransaction)
{
    QTemporaryDir dir;
    AppDatabase db(openAppConnection(dir.path(), QString()));
    // All data is tombstoned first, so makeDefaultLists runs against a store without live lists
    // and adds three new ones.
    runTask(db.tombstoneAllData());
    std::vector<QStringList> updates;
    QObject::connect(&db, &AppDatabase::tableUpdates, [&](const QStringList& tables) { updates.push_back(tables); });
    runTask(makeDefaultLists(db));
    EXPECT_EQ(runTask(db.getAllTaskLists()).size(), 3u);
    // Exactly one notification, naming both tables, is recorded for the whole call.
    EXPECT_EQ(updates, (std::vector<QStringList>{{"task_lists", "tasks"}}));
}

} // namespace
