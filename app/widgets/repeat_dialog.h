#pragma once

#include "presentation/repeat_rules.h"
#include "widgets/kit/app_dialog.h"

#include <QDateTime>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

// "Repeat Settings": how a new repeating item repeats (frequency and "Repeat at" phrase) and how the
// series ends (a number of times, an end date, never). It starts from the item's current rule, its
// deadline (the first occurrence) and its all-day flag; its answer is the new rule JSON on "OK", nothing
// on "Cancel" or when dismissed. An end date before the first occurrence cannot be given.
class RepeatSettingsDialog : public AppDialog {
    Q_OBJECT
public:
    RepeatSettingsDialog(const std::optional<QString>& existingJson, const std::optional<QDateTime>& deadline,
                         bool isAllDay, QWidget* parent = nullptr);

    std::optional<QString> answer() const { return m_answer; }
    const RepeatSettings& settings() const { return m_settings; }
    QStringList repeatAtOptions() const { return m_repeatAtOptions; }
    std::optional<QString> selectedPhrase() const { return m_selectedPhrase; }
    // The rule for the current choices.
    QString buildRuleJson() const;
    // The earliest end date offered.
    QDate earliestEndDate() const;

public slots:
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Rebuilds the phrases, selects the first and redraws.
    void syncRepeatAtOptions();
    void redraw();
    void pickEndDate();

    std::optional<QDateTime> m_firstDate; // the deadline as local wall time
    bool m_isAllDay;
    RepeatSettings m_settings;
    QStringList m_repeatAtOptions;
    std::optional<QString> m_selectedPhrase;
    std::optional<QString> m_answer;

    QComboBox* m_frequency;
    QComboBox* m_repeatAt;
    QWidget* m_monthlyChoices;
    QComboBox* m_weekOfMonth;
    QComboBox* m_weekday;
    QComboBox* m_ends;
    QWidget* m_countBlock;
    QLineEdit* m_count;
    QLabel* m_countError;
    QWidget* m_untilBlock;
    QPushButton* m_untilButton;
    QLabel* m_untilError;
    QPushButton* m_ok;
    QScrollArea* m_scroll = nullptr;
};

// The calendar in which the repeat's end date is picked: from the first day allowed to 1 January 2100.
class EndDatePickerDialog : public AppDialog {
    Q_OBJECT
public:
    EndDatePickerDialog(const QDate& first, const QDate& initial, QWidget* parent = nullptr);
    std::optional<QDate> answer() const { return m_answer; }
    QCalendarWidget* calendar() const { return m_calendar; }

public slots:
    void done(int result) override;

private:
    QCalendarWidget* m_calendar;
    std::optional<QDate> m_answer;
};

QCoro::Task<std::optional<QString>> showRepeatSettingsDialog(std::optional<QString> existingJson,
                                                             std::optional<QDateTime> deadline, bool isAllDay);
