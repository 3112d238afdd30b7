/*
 * Builds an editor's content for a stored item. It takes the working copy from the draft or from
 * the row, then either shows the form at once or shows an indeterminate progress box while a
 * coroutine loads the repeat series. The coroutine fills the copy's rule and exception days, then
 * calls showForm or showLoadFailure. Both delete the progress box before adding their own widget
 * to the same layout.
 */
#include "screens/task_edit_wrapper_db.h"

#include "database/app_database.h"
#include "database/series_maintenance.h"
#include "domain/occurrence.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TaskEditWrapperDb::TaskEditWrapperDb(AppDatabase& database, QString taskId, Task task,
                                     std::optional<TaskEditorData> draft, QString fadingKey, EditorKey* editorKey,
                                     bool initialHasChanges, TaskEditorForm::Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_taskId(std::move(taskId))
    , m_task(std::move(task))
    , m_fadingKey(std::move(fadingKey))
    , m_editorKey(editorKey)
    , m_initialHasChanges(initialHasChanges)
    , m_actions(std::move(actions))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("taskEditWrapperDb"));
    m_layout->setContentsMargins(0, 0, 0, 0);

    // A draft keeps what was typed, a repeat set or cleared included; only a series it still belongs to
    // gives its current rule and exception days.
    TaskEditorData data = draft ? std::move(*draft) : TaskEditorData::fromDbTask(m_task);
    // Copied now because the data is moved into the loading coroutine below.
    const std::optional<QString> seriesId = data.seriesId;
    if (!seriesId) {
        if (!draft) {
            // No series: no rule text, so the item does not count as repeating.
            data.recurrenceJson.reset();
            data.recurrenceExceptionsHR = QString();
        }
        showForm(data);
        return;
    }

    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("editorSeriesLoading"));
    m_progress->setFixedHeight(200);
    auto* progressLayout = new QVBoxLayout(m_progress);
    auto* bar = new QProgressBar(m_progress);
    // A 0 to 0 range makes the bar a busy indicator with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    progressLayout->addWidget(bar, 0, Qt::AlignCenter);
    m_layout->addWidget(m_progress);

    // The series is loaded once; the wrapper may be gone before it arrives.
    [](QPointer<TaskEditWrapperDb> self, AppDatabase* db, QString seriesId, TaskEditorData d) -> QCoro::Task<void> {
        bool loaded = false;
        QString failure;
        try {
            const RepeatSeries series = co_await getSeriesById(*db, seriesId);
            d.recurrenceJson = series.repeatRule;
            d.recurrenceExceptionsHR = seriesExclusionsHR(series);
            loaded = true;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // If the wrapper was destroyed during the load, the loaded data and any error are
        // discarded.
        if (!self)
            co_return;
        if (loaded)
            self->showForm(d);
        else
            self->showLoadFailure(failure);
    }(QPointer<TaskEditWrapperDb>(this), &database, *seriesId, std::move(data));
}

void TaskEditWrapperDb::showForm(const TaskEditorData& data)
{
    // In the no-series path m_progress is still null, and deleting null does nothing.
    delete m_progress;
    m_progress = nullptr;
    m_form = new TaskEditorForm(m_editorKey, m_fadingKey, m_task.id, data, m_actions,
                                /*isDraft=*/false, m_initialHasChanges, this);
    m_layout->addWidget(m_form);
    m_form->show();
    emit formReady(m_form);
}

void TaskEditWrapperDb::showLoadFailure(const QString& error)
{
    delete m_progress;
    m_progress = nullptr;
    auto* label = new QLabel(QStringLiteral("Failed to load series: ") + error, this);
    label->setObjectName(QStringLiteral("editorSeriesLoadFailure"));
    // Plain text keeps an error message from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(16, 16, 16, 16);
    m_layout->addWidget(label);
    label->show();
}

void TaskEditWrapperDb::revertDeadlineTo(std::optional<QDateTime> deadlineUtc)
{
    // m_form is a guarded pointer, so this is also skipped if the form was deleted.
    if (m_form)
        m_form->revertDeadlineTo(std::move(deadlineUtc));
}
