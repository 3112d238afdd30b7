/*
 * Four wheels for months, days, hours and minutes. Each wheel writes its part straight into
 * m_parts when turned. The parts start from splitDuration of the initial count and are joined back
 * with joinDuration on OK. No redraw is needed, since each wheel owns one field and nothing else
 * depends on it. showDurationSpinnerDialog awaits the dialog through askDialog and yields the
 * answer.
 */
#include "widgets/pickers/duration_spinner_dialog.h"

#include "widgets/kit/wheel_picker.h"
#include "widgets/pickers/dialog_answer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <limits>

namespace {

// Values 0, step, 2·step and so on, up to max inclusive: steps(55, 5) gives 12 values, steps(23)
// gives 24.
QList<int> steps(int max, int step = 1)
{
    QList<int> values;
    for (int v = 0; v <= max; v += step)
        values.append(v);
    return values;
}

// A bold label above a wheel of values; it starts at the last value not above value and reports the
// value under the selection when turned.
QWidget* labeledPicker(const QString& label, const QString& objectName, const QList<int>& values, qint64 value,
                       const std::function<void(int)>& onChanged)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* title = new QLabel(label, column);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignHCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    QStringList items;
    int start = 0;
    // For ascending values, start ends at the last index whose value is not above value: 7 minutes
    // on the 0 to 55 wheel starts on 5 (index 1), and a value below every entry leaves index 0.
    for (int i = 0; i < values.size(); ++i) {
        items.append(QString::number(values.at(i)));
        if (values.at(i) <= value)
            start = i;
    }
    auto* wheel = new WheelPicker(column);
    wheel->setObjectName(objectName);
    wheel->setItems(items);
    wheel->setCurrentIndex(start);
    wheel->setMinimumWidth(64);
    // values is captured by copy, so the handler does not depend on the caller's list; an index
    // outside it is ignored.
    QObject::connect(wheel, &WheelPicker::currentIndexChanged, column, [values, onChanged](int index) {
        if (index >= 0 && index < values.size())
            onChanged(values.at(index));
    });
    layout->addWidget(title);
    layout->addWidget(wheel);
    return column;
}

} // namespace

DurationSpinnerDialog::DurationSpinnerDialog(Duration initial, QWidget* parent)
    : AppDialog(QStringLiteral("Time to complete task"), parent)
    , m_parts(splitDuration(initial.count()))
{
    setObjectName(QStringLiteral("durationSpinnerDialog"));
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // A stored count above 12 months gets an entry of its own after 12, so that it is shown and kept.
    QList<int> months = steps(12);
    // The min keeps the qint64 count within int; a count of 13 adds entry 13, so the wheel starts
    // there and the value is kept.
    if (m_parts.months > 12)
        months.append(int(std::min<qint64>(m_parts.months, std::numeric_limits<int>::max())));
    layout->addWidget(labeledPicker(QStringLiteral("Months"), QStringLiteral("monthsWheel"), months, m_parts.months,
                                    [this](int v) { m_parts.months = v; }));
    layout->addWidget(labeledPicker(QStringLiteral("Days"), QStringLiteral("daysWheel"), steps(30), m_parts.days,
                                    [this](int v) { m_parts.days = v; }));
    layout->addWidget(labeledPicker(QStringLiteral("Hours"), QStringLiteral("hoursWheel"), steps(23), m_parts.hours,
                                    [this](int v) { m_parts.hours = v; }));
    layout->addWidget(labeledPicker(QStringLiteral("Minutes"), QStringLiteral("minutesWheel"), steps(55, 5),
                                    m_parts.minutes, [this](int v) { m_parts.minutes = v; }));
    addBodyWidget(row);
    addButton(QStringLiteral("Cancel"), QDialog::Rejected, QStringLiteral("dialogCancelButton"));
    addButton(QStringLiteral("OK"), QDialog::Accepted, QStringLiteral("dialogOkButton"), true);
}

void DurationSpinnerDialog::done(int result)
{
    // A part whose wheel was never turned keeps its split value, so an initial 7 minutes comes
    // back as 7 although the wheel shows 5.
    if (result == QDialog::Accepted)
        m_answer = Duration(joinDuration(m_parts));
    AppDialog::done(result);
}

QCoro::Task<std::optional<Duration>> showDurationSpinnerDialog(Duration initial)
{
    co_return co_await askDialog(new DurationSpinnerDialog(initial));
}
