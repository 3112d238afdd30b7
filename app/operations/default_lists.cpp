/*
 * Fills a new database with three starter lists, one memo, one bucket and one to-do, each holding
 * one welcome item whose note explains how that kind of list is used. Each note is built from
 * paragraphs joined by blank lines, and all three share the website paragraph. The StoreCore form
 * does the inserts directly and relies on its caller's transaction. The AppDatabase form wraps the
 * same inserts in a transaction of its own, so the three lists and three items are written
 * together or not at all.
 */
#include "operations/default_lists.h"

#include "database/app_database.h"
#include "database/store_queries.h"
#include "domain/clock.h"
#include "domain/local_time.h"

#include <QStringList>

namespace {

const QString kWelcomeTitle = QStringLiteral("Welcome to the Brambleworx. Click me!");

// The site name comes from kProductWebSite, so all three notes name the same site.
QString webSiteParagraph()
{
    return QStringLiteral(
               "More help can be found in 'Help and info' in the main menu, and even more on the website '%1'.")
        .arg(QLatin1String(kProductWebSite));
}

QString memoNote()
{
    // Unlike the other two notes, the closing sentence is appended after the join, behind a
    // newline, a space and a newline rather than a plain blank line.
    return QStringList{
               QStringLiteral("This is a memo in a 'memo' list called 'My memos.' Memo lists are usually used to "
                              "store simple reminders."),
               QStringLiteral("You can drag items in a memo list up and down to sort them. "),
               QStringLiteral("You can use 'Manage Lists' in the main menu to make new lists."),
               QStringLiteral("You can use the list selector handle on the right of the screen to select which list "
                              "is displayed."),
               QStringLiteral("You can create a new memo using the '+' button at the bottom of the list."),
               webSiteParagraph(),
           }
               .join(QStringLiteral("\n\n"))
           + QStringLiteral("\n \nNow press 'Done' at the top of this window.");
}

QString bucketNote()
{
    return QStringList{
        QStringLiteral("This is a 'bucket' in a 'bucket list' (we couldn't think of a better name for an item in a "
                       "bucket list). A bucket list is usually used to store long term goals and aspirations."),
        QStringLiteral("If you want to, you can assign priorities to the items, and the Brambleworx will keep the "
                       "high priority ones at the top."),
        QStringLiteral("When you've actually done a thing in your bucket list, check the 'done' box to the right of "
                       "the item. That moves it to the 'done' list where all the things you've achieved are shown in "
                       "the order you did them."),
        QStringLiteral("You can use 'Manage Lists' in the main menu to make new lists. You can use the list selector "
                       "handle on the right of the screen to select which list is displayed. You can create a new "
                       "bucket using the '+' button at the bottom of the list."),
        webSiteParagraph(),
        QStringLiteral("Now press 'Done' at the top of this window."),
    }
        .join(QStringLiteral("\n\n"));
}

QString todoNote()
{
    return QStringList{
        QStringLiteral("This is a 'task' in a 'to-do' list' To-do lists are used to store tasks and appointments."),
        QStringLiteral("A task can have a deadline and a 'time to complete' (how long you think it will take to do)."),
        QStringLiteral("An appointment has a fixed time and you can also specify that it be repeated every day, week "
                       "month or year."),
        QStringLiteral("The Brambleworx will keep the list sorted so the most urgent task or appointment is at the "
                       "top."),
        QStringLiteral("When you've actually done a thing in your list, check the 'done' box to the right of the "
                       "item. That moves it to the 'done' list, where all the things you've achieved are shown in the "
                       "order you did them."),
        QStringLiteral("You can use 'Manage Lists' in the main menu to make new lists."),
        QStringLiteral("You can use the list selector handle on the right of the screen to select which list is "
                       "displayed."),
        QStringLiteral("You can create a new task or appointment using the '+' button at the bottom of the list."),
        webSiteParagraph(),
        QStringLiteral("Now press 'Done' at the top of this window."),
    }
        .join(QStringLiteral("\n\n"));
}

// Sets only the title and the type, and returns the new list's id so the welcome item can be put
// in it.
QString insertList(StoreCore& core, const char* title, ListKind type)
{
    TaskListsCompanion list;
    list.title = QString::fromUtf8(title);
    list.type = type;
    return insertTaskList(core, list);
}

// Every welcome item has the same title, no time to complete and is not all-day; the caller
// chooses the list, kind, importance and note, and may set more fields on the result.
TasksCompanion welcomeItem(const QString& listId, ItemKind type, qint64 importance, const QString& note)
{
    TasksCompanion item;
    item.title = kWelcomeTitle;
    item.importance = importance;
    item.listId = listId;
    item.type = type;
    item.timeToComplete = 0;
    item.note = note;
    item.isAllDay = false;
    return item;
}

} // namespace

void makeDefaultLists(StoreCore& core)
{
    // The lists go in first because each item needs its list's id.
    const QString memoId = insertList(core, "My memos", ListKind::Memo);
    const QString bucketId = insertList(core, "My bucket List", ListKind::Bucket);
    const QString todoId = insertList(core, "My to-do list", ListKind::Todo);

    TasksCompanion memo = welcomeItem(memoId, ItemKind::Memo, 0, memoNote());
    // The memo's title is the only one set in bold.
    memo.titleBold = true;
    insertTask(core, memo);

    // The bucket item starts with importance 4; the memo and the to-do item start at 0.
    insertTask(core, welcomeItem(bucketId, ItemKind::Bucket, 4, bucketNote()));

    // Just due: back to the last whole five minutes of the local clock, seconds kept.
    const QDateTime now = nowLocal();
    TasksCompanion todo = welcomeItem(todoId, ItemKind::Task, 0, todoNote());
    // For a local time of 10:37:42, minute % 5 is 2, so 120 seconds are taken off, giving
    // 10:35:42, then converted to UTC; at 10:35:10 nothing is taken off and the deadline is the
    // current moment.
    todo.deadlineUtc = now.addSecs(-qint64(now.time().minute() % 5) * 60).toUTC();
    insertTask(core, todo);
}

QCoro::Task<void> makeDefaultLists(AppDatabase& database)
{
    StoreCore& core = database.core();
    // The six inserts share one transaction, so a failure part way through leaves no partial set
    // of lists.
    core.transaction([&] { makeDefaultLists(core); });
    co_return;
}
