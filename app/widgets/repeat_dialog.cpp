/*
 * Edits a repeat rule held in m_settings, read from existing JSON and the task's deadline and
 * turned back into JSON on OK. Each combo and field writes one setting and calls redraw. redraw
 * resets every control from m_settings, shows or hides the monthly, count and until blocks, and
 * enables OK from canAcceptRepeat. A frequency or locale change goes first through
 * syncRepeatAtOptions, which recomputes the Repeat at phrases and selects the first. End dates
 * come from a separate EndDatePickerDialog opened over this one.
 */
#include "widgets/repeat_dialog.h"

#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "presentation/picker_values.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/navigator.h"
#include "widgets/pickers/dialog_answer.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {

// Pairs of stored value and shown label; the value goes into the item data and is what m_settings
// holds.
const QList<std::pair<QString, QString>> kFrequencies{
    {QStringLiteral("daily"), QStringLiteral("Daily")},
    {QStringLiteral("weekly"), QStringLiteral("Weekly")},
    {QStringLiteral("monthly"), QStringLiteral("Monthly")},
    {QStringLiteral("annual"), QStringLiteral("Annual")},
};

const QList<std::pair<QString, QString>> kEnds{
    {QStringLiteral("count"), QStringLiteral("Repeat a number of times")},
    {QStringLiteral("until"), QStringLiteral("Repeat until date")},
    {QStringLiteral("forever"), QStringLiteral("Repeat until cancelled")},
};

// The latest end date the calendar offers, unless the earliest allowed date lies later.
const QDate kLastEndDate(2100, 1, 1);
constexpr int kMaxColumnHeight = 460;

// As tall as its column up to a limit; taller columns scroll. It follows the column: a block shown or
// hidden there changes its size hint, and so the dialog's size.
class ColumnScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // A column wanting 600 pixels gets a hint of 460 and scrolls; one wanting 300 gets 300.
    QSize sizeHint() const override
    {
        const QSize column = widget() ? widget()->sizeHint() : QSize();
        return {column.width(), std::min(column.height(), kMaxColumnHeight)};
    }
    // The minimum is the hint's width and at most 160 pixels tall: a 300-pixel column may shrink
    // to 160, and a 100-pixel one stays 100.
    QSize minimumSizeHint() const override { return {sizeHint().width(), std::min(sizeHint().height(), 160)}; }

protected:
    // QScrollArea filters its widget's events, so a layout request from the column arrives here,
    // and updateGeometry passes the new hint up to the dialog's layout.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

QComboBox* choiceCombo(const QString& objectName, const QList<std::pair<QString, QString>>& choices, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    for (const auto& [value, label] : choices)
        combo->addItem(label, value);
    return combo;
}

// A caption above a field, as one block of the dialog's column.
QWidget* labeled(const QString& caption, QWidget* field, QWidget* extra = nullptr)
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(caption, block);
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(AppColors::onSurfaceVariant));
    label->setPalette(p);
    layout->addWidget(label);
    layout->addWidget(field);
    if (extra)
        layout->addWidget(extra);
    return block;
}

QLabel* errorLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(AppColors::error));
    label->setPalette(p);
    return label;
}

// Blocked so that showing the stored value fires no change signal; a value not among the items
// clears the selection (index -1).
void selectData(QComboBox* combo, const QVariant& value)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->findData(value));
}

} // namespace

RepeatSettingsDialog::RepeatSettingsDialog(const std::optional<QString>& existingJson,
                                           const std::optional<QDateTime>& deadline, bool isAllDay, QWidget* parent)
    : AppDialog(QStringLiteral("Repeat Settings"), parent)
    , m_firstDate(deadline ? std::optional<QDateTime>(toLocal(*deadline)) : std::nullopt)
    , m_isAllDay(isAllDay)
    , m_settings(readRepeatSettings(existingJson, m_firstDate))
{
    setObjectName(QStringLiteral("repeatSettingsDialog"));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_frequency = choiceCombo(QStringLiteral("frequencyCombo"), kFrequencies, column);
    layout->addWidget(labeled(QStringLiteral("Frequency"), m_frequency));
    // Only a frequency change recomputes the Repeat at phrases; the other handlers only redraw.
    connect(m_frequency, &QComboBox::activated, this, [this](int index) {
        m_settings.frequency = m_frequency->itemData(index).toString();
        syncRepeatAtOptions();
    });

    m_repeatAt = new QComboBox(column);
    m_repeatAt->setObjectName(QStringLiteral("repeatAtCombo"));
    layout->addWidget(labeled(QStringLiteral("Repeat at"), m_repeatAt));
    connect(m_repeatAt, &QComboBox::activated, this, [this](int index) {
        // value(index) yields an empty string for an index outside the list.
        m_selectedPhrase = m_repeatAtOptions.value(index);
        redraw();
    });

    m_monthlyChoices = new QWidget(column);
    auto* monthly = new QHBoxLayout(m_monthlyChoices);
    monthly->setContentsMargins(0, 0, 0, 0);
    m_weekOfMonth = new QComboBox(m_monthlyChoices);
    m_weekOfMonth->setObjectName(QStringLiteral("weekOfMonthCombo"));
    // Item data holds the number 1 to 5 that m_settings.weekOfMonth stores.
    for (int n = 1; n <= 5; ++n)
        m_weekOfMonth->addItem(RecurrenceRule::nthWord(n), n);
    m_weekday = new QComboBox(m_monthlyChoices);
    m_weekday->setObjectName(QStringLiteral("weekdayCombo"));
    for (int d = 1; d <= 7; ++d)
        m_weekday->addItem(shortWeekdayName(d), d);
    monthly->addWidget(labeled(QStringLiteral("Week of month"), m_weekOfMonth), 1);
    monthly->addWidget(labeled(QStringLiteral("Weekday"), m_weekday), 1);
    layout->addWidget(m_monthlyChoices);
    connect(m_weekOfMonth, &QComboBox::activated, this, [this](int index) {
        m_settings.weekOfMonth = m_weekOfMonth->itemData(index).toInt();
        redraw();
    });
    connect(m_weekday, &QComboBox::activated, this, [this](int index) {
        m_settings.weekday = m_weekday->itemData(index).toInt();
        redraw();
    });

    m_ends = choiceCombo(QStringLiteral("endsCombo"), kEnds, column);
    layout->addWidget(labeled(QStringLiteral("Ends"), m_ends));
    connect(m_ends, &QComboBox::activated, this, [this](int index) {
        m_settings.endKind = m_ends->itemData(index).toString();
        redraw();
    });

    // A count below 1 starts the field empty rather than showing 0 or a negative number.
    m_count = new QLineEdit(m_settings.count >= 1 ? QString::number(m_settings.count) : QString(), column);
    m_count->setObjectName(QStringLiteral("countField"));
    m_count->setMaxLength(3);
    // At most three digits can be typed, so a count is 0 to 999; an empty field sets count 0,
    // which redraw flags as below 1.
    m_count->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_count));
    m_countError = errorLabel(QStringLiteral("countError"), column);
    m_countBlock = labeled(QStringLiteral("How many times in all"), m_count, m_countError);
    layout->addWidget(m_countBlock);
    connect(m_count, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_settings.count = text.isEmpty() ? 0 : text.toLongLong();
        redraw();
    });

    m_untilButton = new QPushButton(column);
    m_untilButton->setObjectName(QStringLiteral("untilButton"));
    m_untilButton->setAutoDefault(false);
    m_untilButton->setFlat(true);
    m_untilError = errorLabel(QStringLiteral("untilError"), column);
    m_untilError->setWordWrap(true);
    m_untilBlock = new QWidget(column);
    auto* untilLayout = new QVBoxLayout(m_untilBlock);
    untilLayout->setContentsMargins(0, 0, 0, 0);
    untilLayout->addWidget(m_untilButton, 0, Qt::AlignLeft);
    untilLayout->addWidget(m_untilError);
    layout->addWidget(m_untilBlock);
    connect(m_untilButton, &QPushButton::clicked, this, &RepeatSettingsDialog::pickEndDate);

    // Room the dialog may get beyond its content stays below the last block.
    layout->addStretch(1);
    m_scroll = new ColumnScrollArea(this);
    m_scroll->setWidget(column);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The dialog's surface shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMinimumWidth(360);
    addBodyWidget(m_scroll);
    // Always as large as its content, in every state of the blocks above.
    this->layout()->setSizeConstraint(QLayout::SetFixedSize);

    addButton(QStringLiteral("Cancel"), QDialog::Rejected, QStringLiteral("dialogCancelButton"));
    m_ok = addButton(QStringLiteral("OK"), QDialog::Accepted, QStringLiteral("dialogOkButton"), true);
    // Fills the Repeat at list and ends in redraw, so every control shows m_settings before the
    // dialog opens.
    syncRepeatAtOptions();
}

void RepeatSettingsDialog::syncRepeatAtOptions()
{
    const QString time = m_firstDate ? repeatTimeText(m_firstDate->time()) : QString();
    // The phrases are computed from the settings as they stand after syncMonthlyChoices.
    syncMonthlyChoices(m_settings, m_firstDate);
    m_repeatAtOptions = repeatAtPhrases(m_settings, m_firstDate, m_isAllDay, time);
    // Any earlier choice is dropped: the first phrase is selected, or none when there are no
    // phrases.
    m_selectedPhrase = m_repeatAtOptions.isEmpty() ? std::nullopt : std::optional<QString>(m_repeatAtOptions.first());
    redraw();
}

void RepeatSettingsDialog::redraw()
{
    selectData(m_frequency, m_settings.frequency);
    {
        const QSignalBlocker blocker(m_repeatAt);
        m_repeatAt->clear();
        m_repeatAt->addItems(m_repeatAtOptions);
        // Clearing and refilling keeps the items equal to m_repeatAtOptions; a selected phrase no
        // longer among them gives index -1.
        m_repeatAt->setCurrentIndex(m_selectedPhrase ? int(m_repeatAtOptions.indexOf(*m_selectedPhrase)) : -1);
    }
    // Week of month and weekday are offered only for monthly repeats without a first date.
    m_monthlyChoices->setVisible(m_settings.frequency == QLatin1String("monthly") && !m_firstDate);
    selectData(m_weekOfMonth, m_settings.weekOfMonth);
    selectData(m_weekday, m_settings.weekday);
    selectData(m_ends, m_settings.endKind);

    m_countBlock->setVisible(m_settings.endKind == QLatin1String("count"));
    m_countError->setText(m_settings.count < 1 ? QStringLiteral("At least 1") : QString());
    m_countError->setVisible(m_settings.count < 1);

    m_untilBlock->setVisible(m_settings.endKind == QLatin1String("until"));
    m_untilButton->setText(m_settings.until
                               ? QStringLiteral("Until: ")
                                     + localDateOf(*m_settings.until).toString(QStringLiteral("yyyy-MM-dd"))
                               : QStringLiteral("Pick end date"));
    // An until date is flagged when repeatEndKeepsFirstOccurrence rejects it for the first date
    // and today; the message names earliestEndDate.
    const bool endTooEarly =
        m_settings.until && !repeatEndKeepsFirstOccurrence(*m_settings.until, m_firstDate, todayLocal());
    m_untilError->setText(endTooEarly ? QStringLiteral("The repeat would end before its first occurrence: "
                                                       "pick %1 or later.")
                                            .arg(earliestEndDate().toString(QStringLiteral("yyyy-MM-dd")))
                                      : QString());
    m_untilError->setVisible(endTooEarly);

    m_ok->setEnabled(canAcceptRepeat(m_settings, m_firstDate, todayLocal()));
}

QDate RepeatSettingsDialog::earliestEndDate() const
{
    return earliestRepeatEndDate(m_firstDate, todayLocal());
}

void RepeatSettingsDialog::pickEndDate()
{
    const QDate first = earliestEndDate();
    QDate initial = m_settings.until ? localDateOf(*m_settings.until) : first;
    // Clamped into the calendar's range: a stored until before the earliest end starts at the
    // earliest, one after 2100-01-01 starts at that date, and a first date past 2100 leaves only
    // first.
    initial = std::clamp(initial, first, std::max(first, kLastEndDate));
    auto* picker = new EndDatePickerDialog(first, initial, this);
    // The picker reports through finished; only an OK with a date changes until, stored as local
    // midnight of that day in UTC.
    connect(picker, &QDialog::finished, this, [this, picker] {
        if (const std::optional<QDate> picked = picker->answer()) {
            m_settings.until = localMidnight(*picked).toUTC();
            redraw();
        }
    });
    // Over this dialog like every dialog of the app: a click outside it closes it without a date.
    if (Navigator* navigator = AppKeys::navigator()) {
        navigator->openDialog(picker);
        return;
    }
    // Without a navigator the picker is opened window-modal and deletes itself when closed.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->open();
}

QString RepeatSettingsDialog::buildRuleJson() const
{
    return buildRepeatRuleJson(m_settings, m_firstDate, m_isAllDay, m_selectedPhrase);
}

void RepeatSettingsDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        // Returning without calling the base keeps the dialog open, so an accept from any path is
        // refused while the settings are not acceptable.
        if (!canAcceptRepeat(m_settings, m_firstDate, todayLocal()))
            return;
        m_answer = buildRuleJson();
    }
    AppDialog::done(result);
}

void RepeatSettingsDialog::changeEvent(QEvent* event)
{
    // The phrases include localised text, so a locale change rebuilds them, which also resets
    // Repeat at to the first phrase.
    if (event->type() == QEvent::LocaleChange)
        syncRepeatAtOptions();
    AppDialog::changeEvent(event);
}

EndDatePickerDialog::EndDatePickerDialog(const QDate& first, const QDate& initial, QWidget* parent)
    : AppDialog(QStringLiteral("Select date"), parent)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("endDatePicker"));
    m_calendar->setObjectName(QStringLiteral("endDateCalendar"));
    m_calendar->setMinimumDate(first);
    // The same bounds as the clamp in pickEndDate, so initial always lies in range.
    m_calendar->setMaximumDate(std::max(first, kLastEndDate));
    m_calendar->setSelectedDate(initial);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    // Days before the first one cannot be picked; the calendar does not grey them by itself. Only the
    // first month's page shows such days.
    QTextCharFormat greyed;
    greyed.setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    // 42 days back covers the six-week grid a month page can show, the most days before first that
    // can appear.
    for (QDate d = first.addDays(-42); d < first; d = d.addDays(1))
        m_calendar->setDateTextFormat(d, greyed);
    addBodyWidget(m_calendar);
    addButton(QStringLiteral("Cancel"), QDialog::Rejected, QStringLiteral("endDateCancel"));
    addButton(QStringLiteral("OK"), QDialog::Accepted, QStringLiteral("endDateOk"), true);
    // Activating a day (double click or Enter) accepts at once with that day selected.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { done(QDialog::Accepted); });
}

void EndDatePickerDialog::done(int result)
{
    // selectedDate stays within the minimum and maximum set in the constructor.
    if (result == QDialog::Accepted)
        m_answer = m_calendar->selectedDate();
    AppDialog::done(result);
}

QCoro::Task<std::optional<QString>> showRepeatSettingsDialog(std::optional<QString> existingJson,
                                                             std::optional<QDateTime> deadline, bool isAllDay)
{
    // The answer is the rule JSON on OK, or nothing when cancelled or dismissed.
    co_return co_await askDialog(new RepeatSettingsDialog(existingJson, deadline, isAllDay));
}
