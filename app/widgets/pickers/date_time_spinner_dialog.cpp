/*
 * A date picker built from year, month and day drop-downs, optional quick-day chips and an
 * optional hour and minute row with an All day box. Every control reads from and writes to one
 * DateTimeSpinnerModel. Each change handler updates the model and then calls redraw, which
 * rebuilds every entry from the model, so the controls never hold a state of their own. On OK,
 * done stores the model's pick as the answer, and showDateTimeSpinnerDialog awaits it through
 * askDialog.
 */
#include "widgets/pickers/date_time_spinner_dialog.h"

#include "domain/local_time.h"
#include "widgets/kit/app_theme.h"
#include "widgets/pickers/dialog_answer.h"
#include "widgets/pickers/labeled_spinner.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kChipColumns = 4;

// Inclusive range by step: range(0, 55, 5) gives 0, 5, … 55, which is 12 values, and from greater
// than to gives an empty list.
QList<int> range(int from, int to, int step = 1)
{
    QList<int> values;
    for (int v = from; v <= to; v += step)
        values.append(v);
    return values;
}

// The chip matching the model's date gets the primary colours and the others the muted surface
// ones; the border stays transparent until the chip has focus.
QString chipStyle(bool selected)
{
    const QColor background(selected ? AppColors::primary : AppColors::surfaceContainerHigh);
    const QColor text(selected ? AppColors::onPrimary : AppColors::onSurfaceVariant);
    // The kit's ring round a focused chip; on the chosen chip's primary ground, in the darker shade.
    const QColor ring(selected ? AppColors::onPrimaryContainer : AppColors::primary);
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid transparent;"
                          " border-radius: 8px; padding: 4px 10px; }"
                          "QPushButton:focus { border-color: %3; }")
        .arg(background.name(), text.name(), ring.name());
}

} // namespace

DateTimeSpinnerDialog::DateTimeSpinnerDialog(const DateTimeSpinnerOptions& options, QWidget* parent)
    : AppDialog(options.title, parent)
    , m_options(options)
    , m_model(options.initialDate, options.initialTime, options.isAllDay, options.firstDate.year(),
              options.lastDate.year())
{
    setObjectName(QStringLiteral("dateTimeSpinnerDialog"));
    if (!options.message.isEmpty()) {
        auto* message = new QLabel(options.message, this);
        message->setObjectName(QStringLiteral("dateTimeMessage"));
        // Plain text, so markup in the message is shown as typed.
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignLeft);
        addBodyWidget(message);
    }

    auto* dateRow = new QWidget(this);
    auto* dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    m_year = new LabeledSpinner(QStringLiteral("Year"), QStringLiteral("yearSpinner"), dateRow);
    m_month = new LabeledSpinner(QStringLiteral("Month"), QStringLiteral("monthSpinner"), dateRow);
    m_day = new LabeledSpinner(QStringLiteral("Day"), QStringLiteral("daySpinner"), dateRow);
    dateLayout->addWidget(m_year, 1);
    dateLayout->addWidget(m_month, 1);
    dateLayout->addWidget(m_day, 1);
    addBodyWidget(dateRow);
    connect(m_year, &LabeledSpinner::changed, this, [this](int v) {
        m_model.setYear(v);
        redraw();
    });
    connect(m_month, &LabeledSpinner::changed, this, [this](int v) {
        m_model.setMonth(v);
        redraw();
    });
    connect(m_day, &LabeledSpinner::changed, this, [this](int v) {
        m_model.setDay(v);
        redraw();
    });

    if (options.showQuickDays) {
        auto* chips = new QWidget(this);
        auto* grid = new QGridLayout(chips);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(8);
        // Seven chips, four per row: chip 5 goes to row 1, column 1.
        for (int i = 0; i < 7; ++i) {
            auto* chip = new QPushButton(chips);
            chip->setObjectName(QStringLiteral("quickDay%1").arg(i));
            chip->setAutoDefault(false);
            chip->setCursor(Qt::PointingHandCursor);
            grid->addWidget(chip, i / kChipColumns, i % kChipColumns);
            connect(chip, &QPushButton::clicked, this, [this, i] {
                // quickDays is evaluated at click time from the current local date and entry i is
                // taken, so the list must hold at least seven days.
                m_model.setDate(quickDays(todayLocal()).at(i));
                redraw();
            });
            m_chips.append(chip);
        }
        addBodyWidget(chips);
    }

    if (options.showTime) {
        m_timeRow = new QWidget(this);
        auto* timeLayout = new QHBoxLayout(m_timeRow);
        timeLayout->setContentsMargins(0, 0, 0, 0);
        m_hour = new LabeledSpinner(QStringLiteral("Hour"), QStringLiteral("hourSpinner"), m_timeRow);
        m_minute = new LabeledSpinner(QStringLiteral("Min"), QStringLiteral("minuteSpinner"), m_timeRow);
        timeLayout->addWidget(m_hour, 1);
        timeLayout->addWidget(m_minute, 1);
        addBodyWidget(m_timeRow);
        connect(m_hour, &LabeledSpinner::changed, this, [this](int v) {
            m_model.setHour(v);
            redraw();
        });
        connect(m_minute, &LabeledSpinner::changed, this, [this](int v) {
            m_model.setMinute(v);
            redraw();
        });
        m_allDay = new QCheckBox(QStringLiteral("All day"), this);
        m_allDay->setObjectName(QStringLiteral("allDayCheck"));
        addBodyWidget(m_allDay);
        connect(m_allDay, &QCheckBox::toggled, this, [this](bool on) {
            m_model.setAllDay(on);
            redraw();
            // Only the height follows the hidden or shown row; the layout learns of it when activated.
            layout()->activate();
            resize(width(), qMax(minimumHeight(), sizeHint().height()));
        });
    }

    addButton(QStringLiteral("Cancel"), QDialog::Rejected, QStringLiteral("dialogCancelButton"));
    addButton(QStringLiteral("OK"), QDialog::Accepted, QStringLiteral("dialogOkButton"), true);
    redraw();
}

void DateTimeSpinnerDialog::done(int result)
{
    // Only an accepted close sets the answer; a rejected or dismissed dialog leaves it empty.
    if (result == QDialog::Accepted)
        m_answer = m_model.pick();
    AppDialog::done(result);
}

void DateTimeSpinnerDialog::redraw()
{
    const QDate today = todayLocal();
    const DateTimeSpinnerModel& m = m_model;
    // All lists are rebuilt on each redraw because year and month change what is offered: the day
    // list has daysInMonth entries, so February of a leap year offers 29.
    m_year->setEntries(m.years(), m.year());
    const bool past = m_options.pastDatesOnly;
    // With pastDatesOnly a month is enabled when its first day is not after today; otherwise the
    // model decides. A disabled entry may still be the value shown.
    m_month->setEntries(range(1, 12), m.month(), shortMonthName, [&m, today, past](int month) {
        return past ? QDate(m.year(), month, 1) <= today : m.isMonthSelectable(month, today);
    });
    m_day->setEntries(
        range(1, m.daysInMonth()), m.day(), [&m](int day) { return spinnerDayLabel(QDate(m.year(), m.month(), day)); },
        [&m, today, past](int day) {
            return past ? QDate(m.year(), m.month(), day) <= today : m.isDaySelectable(day, today);
        });

    // Labels and the highlight depend on today, so they are refreshed here: the chip whose date
    // equals the model's date gets the selected style.
    const QList<QDate> days = quickDays(today);
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setText(quickDayLabel(days.at(i), today));
        m_chips[i]->setStyleSheet(chipStyle(days.at(i) == m.date()));
    }

    // m_timeRow is null when showTime was off, and then the hour, minute and All day controls were
    // never created.
    if (m_timeRow) {
        m_timeRow->setVisible(!m.isAllDay());
        m_hour->setEntries(range(0, 23), m.hour());
        // Minutes come in steps of 5; a model minute off that grid, such as 7, has no entry, so
        // the drop-down shows no current entry.
        m_minute->setEntries(range(0, 55, 5), m.minute());
        // Blocked so that syncing the box does not fire toggled and re-enter setAllDay and redraw.
        const QSignalBlocker blocker(m_allDay);
        m_allDay->setChecked(m.isAllDay());
    }
}

QCoro::Task<std::optional<DateTimePick>> showDateTimeSpinnerDialog(DateTimeSpinnerOptions options)
{
    co_return co_await askDialog(new DateTimeSpinnerDialog(options));
}
