/*
 * runSelectionAction is checked for complete and delete, each with a write that succeeds and one
 * that fails. A failure comes from a temporary trigger that aborts every update of tasks, so the
 * store's message appears in the returned text. On failure, a snapshot before and after shows
 * nothing changed and the selected cards stop fading. On success each selected row is faded,
 * marked dirty and stamped with the clock's time, then checked by the case's own function, while
 * the unselected row is unchanged.
 */
#include "app/services/edit_operations_fixture.h"

#include "services/editing/selection_actions.h"

#include <functional>

namespace {

using Snapshot = std::pair<std::vector<Task>, std::vector<RepeatSeries>>;

// "keep" is never selected, so it shows what the action must leave alone.
const QSet<QString> kSelected{QStringLiteral("a"), QStringLiteral("b")};

// Three stand-alone items, two of them selected; animations are off.
class SelectionActions : public EditOperationsFixture {
public:
    void SetUp() override
    {
        EditOperationsFixture::SetUp();
        // Three items with the same time and no series.
        for (const char* id : {"a", "b", "keep"})
            addTask(task(QString::fromLatin1(id), wall(2025, 6, 20, 10, 0)));
    }

    QString run(SelectionAction action)
    {
        // The returned message is empty on success and describes the failure otherwise.
        return runTask(runSelectionAction(m_database, &m_fades, nullptr, action, kSelected));
    }
};

struct SelectionCase {
    const char* name;
    SelectionAction action;
    bool writeFails;
    QString message; // how a failure is told: the store's reason follows
    std::function<void(const Task& row)> selectedRow; // after a write that did not fail
};

class SelectionActionCases : public SelectionActions, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionActionCases, FadesThenWritesAllOrNothing)
{
    const SelectionCase& c = GetParam();
    // Any update of tasks is aborted with the reason 'disk full', which the failure message must
    // carry.
    if (c.writeFails)
        m_core.execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON tasks BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // Taken after the trigger exists and before the action runs, so every row can be compared
    // afterwards.
    const Snapshot before = snapshot();

    const QString message = run(c.action);

    if (c.writeFails) {
        EXPECT_TRUE(message.startsWith(c.message) && message.contains(QStringLiteral("disk full")))
            << message.toStdString();
        // Nothing was written, selected or not.
        EXPECT_EQ(snapshot(), before);
        // After a failure no selected card is still fading.
        for (const QString& id : kSelected)
            EXPECT_FALSE(m_fades.isFading(id)) << "the card shows again";
        return;
    }
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    for (const QString& id : kSelected) {
        EXPECT_TRUE(m_fades.isFading(id)) << "faded before the write";
        const Task row = *anyTask(id);
        EXPECT_TRUE(row.dirty);
        // The stamp is the clock's current time.
        EXPECT_EQ(row.modifiedAtUtc, Clock::nowUtc());
        c.selectedRow(row);
    }
    // Every unselected row equals its snapshot exactly.
    for (const Task& row : before.first) {
        if (!kSelected.contains(row.id)) {
            EXPECT_EQ(*anyTask(row.id), row) << "not selected";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionActionCases,
                         ::testing::Values(SelectionCase{"Complete",
                                                         SelectionAction::complete,
                                                         false,
                                                         {},
                                                         [](const Task& row) {
                                                             EXPECT_EQ(row.dateTimeCompleted, Clock::nowUtc());
                                                             EXPECT_FALSE(row.deleted);
                                                         }},
                                           SelectionCase{"Delete",
                                                         SelectionAction::remove,
                                                         false,
                                                         {},
                                                         [](const Task& row) {
                                                             EXPECT_TRUE(row.deleted);
                                                             EXPECT_FALSE(row.dateTimeCompleted);
                                                         }},
                                           SelectionCase{"CompleteFails",
                                                         SelectionAction::complete,
                                                         true,
                                                         QStringLiteral("Could not complete the selected items: "),
                                                         {}},
                                           SelectionCase{"DeleteFails",
                                                         SelectionAction::remove,
                                                         true,
                                                         QStringLiteral("Could not delete the selected items: "),
                                                         {}}),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
