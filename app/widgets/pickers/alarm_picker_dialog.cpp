/*
 * Builds a scrolling column of check boxes, one per alarm choice, and keeps them in step with an
 * AlarmSelection. A tick on a box changes the selection for that choice's offset. redraw then
 * re-reads every box from the selection, so the boxes show whatever the selection holds after the
 * change, including boxes it cleared. On OK, done stores the selection as the answer before
 * closing, and showAlarmPickerDialog awaits the dialog through askDialog and yields that answer.
 */
#include "widgets/pickers/alarm_picker_dialog.h"

#include "widgets/pickers/dialog_answer.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QVBoxLayout>

AlarmPickerDialog::AlarmPickerDialog(const QList<OptionalDuration>& offsets, bool isAllDay, QWidget* parent)
    : AppDialog(QStringLiteral("Select alarm time(s)"), parent)
    , m_choices(alarmChoices(isAllDay))
    , m_selection(offsets, isAllDay)
{
    setObjectName(QStringLiteral("alarmPickerDialog"));
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (int i = 0; i < m_choices.size(); ++i) {
        auto* box = new QCheckBox(m_choices.at(i).label, list);
        box->setObjectName(QStringLiteral("alarmChoice%1").arg(i));
        layout->addWidget(box);
        // i is captured by value, so each handler stays bound to its own choice's offset.
        connect(box, &QCheckBox::toggled, this, [this, i](bool ticked) {
            m_selection.setTicked(m_choices.at(i).offset, ticked);
            redraw();
        });
        m_boxes.append(box);
    }
    layout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("alarmChoices"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area starts as tall as the list, up to 320 pixels; a longer list scrolls within that
    // height.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 320));
    addBodyWidget(scroll);
    addButton(QStringLiteral("Cancel"), QDialog::Rejected, QStringLiteral("dialogCancelButton"));
    addButton(QStringLiteral("OK"), QDialog::Accepted, QStringLiteral("dialogOkButton"), true);
    redraw();
}

void AlarmPickerDialog::redraw()
{
    for (int i = 0; i < m_boxes.size(); ++i) {
        // Blocked so that setting a box does not emit toggled, which would write the selection
        // again and re-enter redraw.
        const QSignalBlocker blocker(m_boxes[i]);
        m_boxes[i]->setChecked(m_selection.isTicked(m_choices.at(i).offset));
    }
}

void AlarmPickerDialog::done(int result)
{
    if (result == QDialog::Accepted)
        m_answer = m_selection.selected();
    AppDialog::done(result);
}

QCoro::Task<std::optional<QList<OptionalDuration>>> showAlarmPickerDialog(QList<OptionalDuration> offsets,
                                                                          bool isAllDay)
{
    co_return co_await askDialog(new AlarmPickerDialog(offsets, isAllDay));
}
