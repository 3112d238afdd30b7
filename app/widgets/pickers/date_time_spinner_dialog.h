#pragma once

#include "presentation/picker_values.h"
#include "widgets/kit/app_dialog.h"

#include <QDate>
#include <QList>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <optional>

class LabeledSpinner;
class QCheckBox;
class QPushButton;
class QWidget;

struct DateTimeSpinnerOptions {
    QDate firstDate; // with the initial date, sets the first year offered
    QDate lastDate; // its year is the last year offered
    QDate initialDate; // the starting local date and wall-clock time
    QTime initialTime;
    bool isAllDay = false;
    bool showTime = true;
    bool showQuickDays = true;
    QString title;
    QString message; // shown above the lists when not empty
    // Greys the dates after today instead of those before it: a question about the past.
    bool pastDatesOnly = false;
};

// A local date, optionally with a time of day or "All day", picked with drop-down lists. Dates before
// today are greyed but may stay selected. Its answer is the pick on "OK"; nothing on "Cancel" or when
// dismissed.
class DateTimeSpinnerDialog : public AppDialog {
    Q_OBJECT
public:
    explicit DateTimeSpinnerDialog(const DateTimeSpinnerOptions& options, QWidget* parent = nullptr);

    std::optional<DateTimePick> answer() const { return m_answer; }
    const DateTimeSpinnerModel& values() const { return m_model; }

public slots:
    void done(int result) override;

private:
    void redraw();

    DateTimeSpinnerOptions m_options;
    DateTimeSpinnerModel m_model;
    std::optional<DateTimePick> m_answer;
    LabeledSpinner* m_year;
    LabeledSpinner* m_month;
    LabeledSpinner* m_day;
    QList<QPushButton*> m_chips;
    QWidget* m_timeRow = nullptr;
    LabeledSpinner* m_hour = nullptr;
    LabeledSpinner* m_minute = nullptr;
    QCheckBox* m_allDay = nullptr;
};

// Opens the dialog through the app navigator and resolves with its answer.
QCoro::Task<std::optional<DateTimePick>> showDateTimeSpinnerDialog(DateTimeSpinnerOptions options);
