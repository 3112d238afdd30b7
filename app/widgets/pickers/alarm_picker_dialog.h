#pragma once

#include "domain/duration.h"
#include "presentation/picker_values.h"
#include "widgets/kit/app_dialog.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;

// "Select alarm time(s)": one check box per alarm choice (all-day or timed), "None" never ticked
// together with an alarm. Its answer is the ticked offsets on "OK" (possibly empty, a new list even
// when nothing changed); nothing on "Cancel" or when dismissed.
class AlarmPickerDialog : public AppDialog {
    Q_OBJECT
public:
    AlarmPickerDialog(const QList<OptionalDuration>& offsets, bool isAllDay, QWidget* parent = nullptr);

    std::optional<QList<OptionalDuration>> answer() const { return m_answer; }
    QList<OptionalDuration> selected() const { return m_selection.selected(); }

public slots:
    void done(int result) override;

private:
    void redraw();

    QList<AlarmChoice> m_choices;
    AlarmSelection m_selection;
    QList<QCheckBox*> m_boxes;
    std::optional<QList<OptionalDuration>> m_answer;
};

QCoro::Task<std::optional<QList<OptionalDuration>>> showAlarmPickerDialog(QList<OptionalDuration> offsets,
                                                                          bool isAllDay);
