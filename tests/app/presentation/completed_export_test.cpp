/*
 * Checks the export of completed items. The tests cover the order and labels of the export
 * formats, file names built from local time, and the rule that ICS output holds only the live,
 * completed items of the chosen lists. The streaming writeCompletedExport must emit exactly the
 * bytes of completedExportContent for each format. CompletedExportStore adds tasks to the
 * fixture's store, marking them completed at a fixed UTC instant when asked.
 */
#include "support/store_fixture.h"

#include "database/store_queries.h"
#include "presentation/completed_export.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportFormats, NamesLabelsAndTypesInTheirOrder)
{
    struct Case {
        const char* id;
        const char* label;
        const char* mimeType;
        const char* fileName;
    };
    const Case cases[] = {
        {"txt", "Text (.txt)", "text/plain", "2025-01-06_09-05-brambleworx-export.txt"},
        {"rtf", "Rich text (.rtf)", "application/rtf", "2025-01-06_09-05-brambleworx-export.rtf"},
        {"ics", "iCalendar (.ics)", "text/calendar", "2025-01-06_09-05-brambleworx-export.ics"},
    };
    // Five past nine in the morning, local time.
    const QDateTime now = localDateTime(QDate(2025, 1, 6), QTime(9, 5, 59));
    ASSERT_EQ(exportFormats().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ExportFormat& format = exportFormats()[i];
        EXPECT_EQ(format.id, cases[i].id);
        EXPECT_EQ(format.label, cases[i].label);
        EXPECT_EQ(format.mimeType, cases[i].mimeType);
        EXPECT_EQ(exportFileName(now, format.id), cases[i].fileName);
    }
}

class CompletedExportStore : public StoreFixture {
protected:
    // Inserts a task into the list and returns its id. A done task is completed at 14:05 UTC on 6
    // January 2025.
    QString add(const QString& listId, const QString& title, bool done)
    {
        TasksCompanion task = newTask(listId, title);
        if (done)
            task.dateTimeCompleted = utc("2025-01-06T14:05:00");
        return insertTask(core(), task);
    }
};

TEST_F(CompletedExportStore, TheCalendarHoldsTheLiveCompletedItemsOfTheChosenLists)
{
    const std::vector<TaskList> lists = getAllTaskLists(core());
    const QString chosen = lists.at(0).id;
    const QString other = lists.at(1).id;
    // The chosen list gets one item of each kind (kept, open and completed-then-deleted); another
    // list gets a completed item.
    add(chosen, "kept", true);
    add(chosen, "open", false);
    deleteTask(core(), add(chosen, "deleted", true));
    add(other, "other list", true);

    const QString ics = runTask(completedAsIcsStr(db(), {chosen}));
    // Only "kept" qualifies: the open item is not completed, the deleted one is gone, and the
    // other list's item was not chosen.
    EXPECT_EQ(ics.count("BEGIN:VEVENT"), 1);
    EXPECT_TRUE(ics.contains("SUMMARY:Brambleworx (task): kept\r\n"));
    // The completion instant is written in UTC basic form: 14:05 UTC becomes 20250106T140500Z.
    EXPECT_TRUE(ics.contains("DTSTART:20250106T140500Z\r\n"));

    const std::vector<Task> tasks = getAllTasks(core());
    EXPECT_TRUE(hasCompletedIn(core(), {chosen}));
    // An unknown list id is ignored; a single list with a completed item is enough.
    EXPECT_TRUE(hasCompletedIn(core(), {"nowhere", other}));
    EXPECT_FALSE(hasCompletedIn(core(), {lists.at(2).id})) << "only an open welcome item there";
    EXPECT_FALSE(hasCompletedIn(core(), {}));

    const QByteArray text = runTask(completedExportContent(db(), "txt", {lists.at(0)}, tasks));
    EXPECT_TRUE(text.startsWith(lists.at(0).title.toUpper().toUtf8() + "\n")) << text.toStdString();
    // The ICS export ignores the tasks passed in, even an empty vector, and reads them from the
    // store.
    EXPECT_EQ(runTask(completedExportContent(db(), "ics", {lists.at(0)}, {})), ics.toUtf8()) << "read from the store";
}

TEST_F(CompletedExportStore, EachFormatWrittenInPiecesIsTheWholeExport)
{
    const std::vector<TaskList> lists = getAllTaskLists(core());
    // Two lists, given out of the store's order; ties in completion time; days that change; notes of blanks;
    // deleted, open and unchosen items.
    int n = 0;
    // Lists are filled out of the store's order so that the export's own ordering is exercised.
    for (const TaskList& list : {lists.at(1), lists.at(0), lists.at(2)}) {
        for (int i = 0; i < 40; ++i) {
            // Braces, a tab and é in titles put escaping and UTF-8 through each format.
            TasksCompanion task = newTask(list.id, QStringLiteral("Done {%1}\té").arg(n++));
            // (i*7)%30 hours after 14:05 gives ties (i=0 and i=30 both add 0) and runs past
            // midnight into later days.
            task.dateTimeCompleted = utc("2025-01-06T14:05:00Z").addSecs(3600LL * ((i * 7) % 30));
            task.note = i % 3 == 0   ? QStringLiteral("a note\r\nline 2")
                        : i % 3 == 1 ? QStringLiteral("  \n")
                                     : QString();
            // Items with i = 4, 13, 22, 31 stay open.
            if (i % 9 == 4)
                task.dateTimeCompleted = std::nullopt;
            const QString id = insertTask(core(), task);
            // Items with i = 5, 16, 27, 38 are deleted after insertion.
            if (i % 11 == 5)
                deleteTask(core(), id);
        }
    }
    const std::vector<TaskList> chosen = {lists.at(2), lists.at(0)};
    for (const char* format : {"txt", "rtf", "ics"}) {
        const QByteArray whole = runTask(completedExportContent(db(), format, chosen, getAllTasks(core())));
        QByteArray pieces;
        int piecesCount = 0;
        // The writer runs inside a transaction on the core connection. Each callback's bytes are
        // appended in order.
        core().transaction([&] {
            writeCompletedExport(core(), QString::fromLatin1(format), chosen, [&](QByteArrayView bytes) {
                pieces.append(bytes);
                ++piecesCount;
            });
        });
        // Compared as std::string so a mismatch prints readable text.
        EXPECT_EQ(pieces.toStdString(), whole.toStdString()) << format;
        EXPECT_GE(piecesCount, 1);
    }
}

} // namespace
