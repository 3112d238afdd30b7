/*
 * Builds the bottom sheet that adds many items to one list at once, one title per line. A
 * line-limited text field keeps the last text its formatter accepted, and it puts that text back
 * after any edit that goes over the limit. The widget below it holds the choices for every title,
 * such as item type and deadline, importance, or bold style, depending on the list type. refresh
 * redraws the buttons and controls from m_busy, m_saved, m_saveHeld and m_hasChanges. A save runs
 * as a coroutine through the given action. On success the sheet closes; on failure the titles
 * already stored are removed from the field so a retry does not store them twice.
 * openMultiTaskAddSheet wires it all to the application state's saver.
 */
#include "screens/multi_task_add_widget.h"

#include "domain/rows.h"
#include "screens/editor_icons.h"
#include "screens/sheet_parts.h"
#include "screens/task_editor_form.h"
#include "screens/task_editor_form_buttons.h"
#include "screens/task_editor_pickers.h"
#include "services/app_state.h"
#include "services/seams/prompter.h"
#include "widgets/app_messages.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/navigator.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb kGrey = 0xFF757575;
// A cap on the field's height in pixels. Past it the field stops growing and scrolls.
constexpr int kTitlesMaxHeight = 240;
// The field's height never shrinks below this many lines, even when it is empty.
constexpr int kTitlesMinLines = 3;

QString cssColour(QRgb rgb)
{
    // Gives #rrggbb without alpha, which is what the style sheets here take.
    return QColor(rgb).name(QColor::HexRgb);
}

bool isEnterKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QLabel* heading(const QString& text, QWidget* parent, const QString& objectName = QString())
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(16);
    label->setFont(font);
    return label;
}

// A control block: a gap above it, then its widgets.
QVBoxLayout* blockLayout(QWidget* block, int gapAbove)
{
    auto* layout = new QVBoxLayout(block);
    // gapAbove becomes the top margin, so a block's gap sits inside the block.
    layout->setContentsMargins(0, gapAbove, 0, 0);
    layout->setSpacing(6);
    return layout;
}

QToolButton* iconButton(QWidget* parent, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(36, 36);
    // The button takes focus from Tab only, not from a click.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Grey or black, italic or not. Style sheets, since the app's style sheet would override a palette.
void styleText(QLabel* label, const QString& text, bool grey, bool italic)
{
    label->setText(text);
    const QString sheet = QStringLiteral("color: %1; font-style: %2;")
                              .arg(cssColour(grey ? kGrey : AppColors::onSurface),
                                   italic ? QStringLiteral("italic") : QStringLiteral("normal"));
    // The sheet is set only when it differs, since setting it restyles the label each time.
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

// One half of the Task | Appointment segmented button.
QPushButton* segment(const QString& text, const QString& name, bool first, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    // The right half drops its left border, so the two halves share one 1-pixel line.
    const QString corners = first ? QStringLiteral("border-top-left-radius: 12px; border-bottom-left-radius: 12px;")
                                  : QStringLiteral("border-left: none; border-top-right-radius: 12px;"
                                                   " border-bottom-right-radius: 12px;");
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; padding: 5px 14px; background: transparent; color: %2; %3 }"
                       "QPushButton:checked { background: %4; }")
            .arg(cssColour(AppColors::outline), cssColour(AppColors::onSurface), corners,
                 cssColour(AppColors::secondaryContainer)));
    return button;
}

// The store's answer for the sheet, run by the application state's saver; nothing once the state is gone.
QCoro::Task<MultiAddOutcome> storeTitles(QPointer<AppState> state, QString listId, MultiAddChoices choices,
                                         QStringList titles)
{
    // When the state is gone the sheet gets a busy answer rather than a failure. saveFinished then
    // clears the wait and leaves the titles as typed.
    if (!state) {
        MultiAddOutcome gone;
        gone.kind = MultiAddOutcome::Kind::busy;
        co_return gone;
    }
    co_return co_await state->multiTaskAddSaver().save(std::move(listId), std::move(choices), std::move(titles));
}

} // namespace

// --- MaxLinesTextEdit ---

MaxLinesTextEdit::MaxLinesTextEdit(MaxLineInputFormatter formatter, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_formatter(formatter)
{
    // Tab moves focus out of the field, so a title can never contain a tab from the keyboard.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &MaxLinesTextEdit::onTextChanged);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &MaxLinesTextEdit::onCursorMoved);
    connect(this, &QPlainTextEdit::selectionChanged, this, &MaxLinesTextEdit::onCursorMoved);
}

// For example, with a line spacing of 20, a document margin of 4 and 1-pixel margins, 3 lines give
// 60 + 8 + 1 + 1 + 2 = 72.
int MaxLinesTextEdit::heightForLines(int lines) const
{
    const QMargins margins = contentsMargins() + viewportMargins();
    return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + margins.top()
           + margins.bottom() + 2;
}

QSize MaxLinesTextEdit::sizeHint() const
{
    // Grows with its lines up to its most, then scrolls inside.
    const int lines = qMax(kTitlesMinLines, int(document()->documentLayout()->documentSize().height()));
    return {QPlainTextEdit::sizeHint().width(), qMin(kTitlesMaxHeight, heightForLines(lines))};
}

QSize MaxLinesTextEdit::minimumSizeHint() const
{
    // The minimum height equals the preferred height, so the layout cannot squeeze the field below
    // its current line count.
    return {QPlainTextEdit::minimumSizeHint().width(), sizeHint().height()};
}

QString MaxLinesTextEdit::withSelectionReplacedBy(const QString& inserted) const
{
    const QTextCursor cursor = textCursor();
    const QString text = toPlainText();
    // This is the text as it would be if the selection, or the bare cursor when nothing is
    // selected, were replaced. It lets an edit be tested before it is made.
    return text.left(cursor.selectionStart()) + inserted + text.mid(cursor.selectionEnd());
}

void MaxLinesTextEdit::keyPressEvent(QKeyEvent* event)
{
    // A new line over the most is refused before it is made, so the undo history stays whole.
    if (isEnterKey(event) && !m_formatter.accepts(withSelectionReplacedBy(QStringLiteral("\n")))) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // The edit passed, and onTextChanged has already recorded it as accepted.
    if (m_formatter.accepts(toPlainText()))
        return;
    // An undo or redo that went over the most is stepped back, so the history stays consistent.
    if (event->matches(QKeySequence::Undo))
        redo();
    else if (event->matches(QKeySequence::Redo))
        undo();
    if (!m_formatter.accepts(toPlainText()))
        restoreAccepted();
}

void MaxLinesTextEdit::insertFromMimeData(const QMimeData* source)
{
    // A paste or drop is taken whole or not at all.
    if (source && source->hasText() && !m_formatter.accepts(withSelectionReplacedBy(source->text())))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void MaxLinesTextEdit::onTextChanged()
{
    const QString text = toPlainText();
    // The formatter returns the text unchanged when it accepts the edit. In that case the new text
    // and its cursor become the ones to return to, and updateGeometry lets the field grow or
    // shrink.
    if (m_formatter.formatEditUpdate(m_accepted, text) == text) {
        m_accepted = text;
        onCursorMoved();
        updateGeometry();
        return;
    }
    // Any other edit over the most (an input method, a menu's undo) is undone once it has ended: the
    // document is not changed from inside its own change.
    QTimer::singleShot(0, this, [this] {
        if (!m_formatter.accepts(toPlainText()))
            restoreAccepted();
    });
}

void MaxLinesTextEdit::restoreAccepted()
{
    // These are copied first because setPlainText fires the cursor signals, and onCursorMoved
    // would overwrite both fields with the reset cursor.
    const int anchor = m_acceptedAnchor;
    const int position = m_acceptedPosition;
    setPlainText(m_accepted);
    QTextCursor cursor = textCursor();
    // Both ends are clamped to the accepted text's length, so a stored position past its end
    // cannot be used.
    cursor.setPosition(qMin(anchor, int(m_accepted.size())));
    cursor.setPosition(qMin(position, int(m_accepted.size())), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void MaxLinesTextEdit::onCursorMoved()
{
    // Positions are recorded only while the field shows the accepted text, so they always belong
    // to that text.
    if (toPlainText() != m_accepted)
        return;
    const QTextCursor cursor = textCursor();
    m_acceptedAnchor = cursor.anchor();
    m_acceptedPosition = cursor.position();
}

// --- MultiTaskAddWidget ---

MultiTaskAddWidget::MultiTaskAddWidget(QString listId, const ListKind& type, SaveAction save, QWidget* parent)
    : QWidget(parent)
    , m_listId(std::move(listId))
    , m_choices(multiAddDefaults(type))
    , m_save(std::move(save))
{
    setObjectName(QStringLiteral("multiTaskAdd"));
    // The widget takes focus itself, so Enter pressed outside the titles field reaches its
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SheetDragHandle(this));
    m_buttons = new TaskEditSaveCloseCancelDeleteRealiveButtons(this);
    layout->addWidget(m_buttons);
    connect(m_buttons, &TaskEditSaveCloseCancelDeleteRealiveButtons::savePressed, this,
            &MultiTaskAddWidget::saveChanges);
    connect(m_buttons, &TaskEditSaveCloseCancelDeleteRealiveButtons::closePressed, this,
            &MultiTaskAddWidget::handleClosePressed);

    auto* scroll = new SheetContentScrollArea(this);
    scroll->setObjectName(QStringLiteral("multiAddScroll"));
    auto* fields = new QWidget;
    fields->setObjectName(QStringLiteral("multiAddFields"));
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(6);

    column->addWidget(heading(QStringLiteral("Titles"), fields, QStringLiteral("multiAddTitlesHeading")));
    m_titles = new MaxLinesTextEdit(MaxLineInputFormatter(kMultiAddMaxLines), fields);
    m_titles->setObjectName(QStringLiteral("multiAddTitles"));
    m_titles->setPlaceholderText(QStringLiteral("Type one title on each line..."));
    QFont titlesFont = m_titles->font();
    titlesFont.setPixelSize(16);
    m_titles->setFont(titlesFont);
    column->addWidget(m_titles);
    m_limitNotice = new QLabel(fields);
    m_limitNotice->setObjectName(QStringLiteral("multiAddLimitNotice"));
    m_limitNotice->setWordWrap(true);
    m_limitNotice->setTextFormat(Qt::PlainText);
    m_limitNotice->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(kGrey)));
    // Its line is kept while it is hidden: the sheet does not jump when the field reaches its limit.
    QSizePolicy noticePolicy = m_limitNotice->sizePolicy();
    noticePolicy.setRetainSizeWhenHidden(true);
    m_limitNotice->setSizePolicy(noticePolicy);
    m_limitNotice->hide();
    column->addWidget(m_limitNotice);
    // Every change of the titles updates the notice and the changed flag.
    connect(m_titles, &QPlainTextEdit::textChanged, this, &MultiTaskAddWidget::markChanged);

    // Only one block is built, and refresh updates a block only when its pointers are set.
    if (m_choices.listType == ItemKind::Bucket)
        column->addWidget(buildBucketControls(fields));
    else if (m_choices.listType == ItemKind::Memo)
        column->addWidget(buildMemoControls(fields));
    else
        column->addWidget(buildTodoControls(fields));
    column->addStretch(1);

    scroll->setContent(fields);
    layout->addWidget(scroll);
    // The first refresh brings the buttons and the built block into line with the default choices.
    refresh();
}

QWidget* MultiTaskAddWidget::buildTodoControls(QWidget* parent)
{
    auto* block = new QWidget(parent);
    QVBoxLayout* layout = blockLayout(block, 16);

    auto* toggle = new QWidget(block);
    toggle->setObjectName(QStringLiteral("multiAddTypeToggle"));
    auto* toggleLayout = new QHBoxLayout(toggle);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->setSpacing(0);
    m_typeTask = segment(QStringLiteral("Task"), QStringLiteral("multiAddTypeTask"), true, toggle);
    m_typeAppointment =
        segment(QStringLiteral("Appointment"), QStringLiteral("multiAddTypeAppointment"), false, toggle);
    toggleLayout->addWidget(m_typeTask);
    toggleLayout->addWidget(m_typeAppointment);
    toggleLayout->addStretch(1);
    layout->addWidget(toggle);
    // Both segments are checkable, so a click would toggle one on its own. refresh re-checks
    // exactly the one that matches itemType.
    const auto setType = [this](ItemKind type) {
        m_choices.itemType = type;
        refresh();
    };
    connect(m_typeTask, &QPushButton::clicked, this, [setType] { setType(ItemKind::Task); });
    connect(m_typeAppointment, &QPushButton::clicked, this, [setType] { setType(ItemKind::Appointment); });

    layout->addSpacing(10);
    m_deadlineHeading = heading(QString(), block, QStringLiteral("multiAddDeadlineHeading"));
    layout->addWidget(m_deadlineHeading);
    auto* row = new QWidget(block);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    m_deadlineText = new EditorRowText(row);
    m_deadlineText->setObjectName(QStringLiteral("multiAddDeadlineText"));
    rowLayout->addWidget(m_deadlineText, 1);
    m_deadlineClear = iconButton(row, QStringLiteral("multiAddDeadlineClear"));
    m_deadlineClear->setIcon(editorIcon(EditorIcon::Clear));
    m_deadlineClear->setToolTip(QStringLiteral("No deadline"));
    m_deadlineClear->setAccessibleName(QStringLiteral("No deadline"));
    rowLayout->addWidget(m_deadlineClear);
    layout->addWidget(row);
    connect(m_deadlineText, &EditorRowText::clicked, this, &MultiTaskAddWidget::pickDeadline);
    connect(m_deadlineClear, &QToolButton::clicked, this, [this] {
        // The deadline is cleared in the choices, and refresh then hides this button.
        clearMultiAddDeadline(m_choices);
        refresh();
    });
    return block;
}

QWidget* MultiTaskAddWidget::buildBucketControls(QWidget* parent)
{
    auto* block = new QWidget(parent);
    QVBoxLayout* layout = blockLayout(block, 16);
    layout->addWidget(heading(QStringLiteral("When?"), block));
    m_importance = new QComboBox(block);
    m_importance->setObjectName(QStringLiteral("multiAddImportance"));
    // An item-view delegate draws each entry in its own colour.
    m_importance->setItemDelegate(new QStyledItemDelegate(m_importance));
    int count = 0;
    const ImportanceChoice* choices = importanceChoices(&count);
    for (int i = 0; i < count; ++i) {
        m_importance->addItem(QString::fromLatin1(choices[i].text), QVariant::fromValue(choices[i].importance));
        m_importance->setItemData(i, QColor(choices[i].rgb), Qt::ForegroundRole);
    }
    layout->addWidget(m_importance);
    connect(m_importance, &QComboBox::activated, this, [this](int index) {
        // The choice is stored from the entry's item data, not from its index.
        m_choices.importance = m_importance->itemData(index).toLongLong();
        refresh();
    });
    return block;
}

QWidget* MultiTaskAddWidget::buildMemoControls(QWidget* parent)
{
    auto* block = new QWidget(parent);
    QVBoxLayout* layout = blockLayout(block, 16);
    layout->addWidget(heading(QStringLiteral("Title style"), block));
    auto* row = new QWidget(block);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(4);
    m_boldButton = iconButton(row, QStringLiteral("multiAddBold"));
    rowLayout->addWidget(m_boldButton);
    m_boldText = new QLabel(row);
    m_boldText->setObjectName(QStringLiteral("multiAddBoldText"));
    rowLayout->addWidget(m_boldText, 1);
    layout->addWidget(row);
    connect(m_boldButton, &QToolButton::clicked, this, [this] {
        m_choices.bold = !m_choices.bold;
        refresh();
    });
    return block;
}

void MultiTaskAddWidget::refresh()
{
    // A finished save counts as busy, so nothing can be pressed while the sheet is closing.
    const bool busy = m_busy || m_saved;
    EditorButtonInputs in;
    in.isDraft = true;
    in.hasChanges = m_hasChanges;
    in.canSaveUnchanged = false;
    in.busy = busy;
    // Save needs a save action and no save held by another sheet.
    in.canSave = m_save != nullptr && !m_saveHeld;
    in.canComplete = false;
    in.canDelete = false;
    EditorButtonStates states = editorButtonStates(in);
    // Close is set after editorButtonStates and overrides it: it is enabled whenever no save is
    // running or done.
    states.close.enabled = !busy;
    m_buttons->setStates(states);

    if (m_typeTask) {
        m_typeTask->setChecked(m_choices.itemType == ItemKind::Task);
        m_typeAppointment->setChecked(m_choices.itemType == ItemKind::Appointment);
        m_deadlineHeading->setText(multiAddDeadlineHeading(m_choices));
        const RowText deadline = multiAddDeadlineText(m_choices);
        styleText(m_deadlineText, deadline.text, deadline.placeholder, deadline.placeholder);
        m_deadlineText->setActive(TaskEditorPickers::installed().pickDeadline != nullptr);
        m_deadlineClear->setVisible(m_choices.deadlineUtc.has_value());
    }
    if (m_importance) {
        int count = 0;
        const ImportanceChoice* choices = importanceChoices(&count);
        for (int i = 0; i < count; ++i) {
            // Each importance value is expected once. The matching entry is selected and the
            // closed combo box takes its colour.
            if (choices[i].importance != m_choices.importance)
                continue;
            m_importance->setCurrentIndex(i);
            m_importance->setStyleSheet(QStringLiteral("QComboBox#multiAddImportance { color: %1; border: none;"
                                                       " background: transparent; padding: 6px 0px; }")
                                            .arg(cssColour(choices[i].rgb)));
        }
    }
    if (m_boldButton) {
        const bool bold = m_choices.bold;
        // The icon is primary-coloured when bold and grey when not. The tooltip names what a click
        // would do.
        m_boldButton->setIcon(editorIcon(EditorIcon::FormatBold, QColor(bold ? AppColors::primary : kGrey)));
        m_boldButton->setToolTip(bold ? QStringLiteral("Unbold titles") : QStringLiteral("Bold titles"));
        m_boldButton->setAccessibleName(m_boldButton->toolTip());
        m_boldText->setText(bold ? QStringLiteral("Bold") : QStringLiteral("Not bold"));
        QFont font = m_boldText->font();
        font.setBold(bold);
        m_boldText->setFont(font);
    }
}

void MultiTaskAddWidget::markChanged()
{
    // The notice is refreshed on every change, but refresh runs only when the changed flag flips.
    const QString notice = multiAddLimitNotice(m_titles->toPlainText());
    m_limitNotice->setText(notice);
    m_limitNotice->setVisible(!notice.isEmpty());
    // Changes here mean there is at least one title, not that the text differs. A field of blank
    // lines counts as unchanged.
    const bool changed = hasMultiAddTitles(m_titles->toPlainText());
    if (changed == m_hasChanges)
        return;
    m_hasChanges = changed;
    refresh();
}

void MultiTaskAddWidget::setSaveHeld(bool held)
{
    // The saver's signal can repeat the current value, and this guard skips the redundant refresh.
    if (held == m_saveHeld)
        return;
    m_saveHeld = held;
    refresh();
}

void MultiTaskAddWidget::pickDeadline()
{
    const auto& pick = TaskEditorPickers::installed().pickDeadline;
    // Without an installed picker, nothing happens, and refresh shows the row as inactive.
    if (!pick)
        return;
    // The picker is copied into the coroutine, and the widget is reached only through a guard. A
    // cancelled pick or a widget closed while picking changes nothing.
    [](QPointer<MultiTaskAddWidget> self, decltype(TaskEditorPickers::pickDeadline) picker,
       DeadlinePickerStart start) -> QCoro::Task<void> {
        std::optional<DeadlinePick> answer;
        try {
            answer = co_await picker(start);
        } catch (const std::exception& e) {
            showAppSnackBar(QStringLiteral("Couldn't pick the deadline: ") + QString::fromUtf8(e.what()), true);
        }
        if (!self || !answer)
            co_return;
        applyMultiAddDeadline(self->m_choices, answer->local, answer->allDay);
        self->refresh();
    }(QPointer<MultiTaskAddWidget>(this), pick, multiAddDeadlinePickerStart(m_choices));
}

void MultiTaskAddWidget::saveChanges()
{
    // Each guard also covers a second press of Save or Enter while a save runs.
    if (m_busy || m_saved || m_saveHeld || !m_save)
        return;
    // A word still being composed belongs to the titles.
    QGuiApplication::inputMethod()->commit();
    const QString text = m_titles->toPlainText();
    const QStringList titles = multiAddTitles(text);
    // With no titles there is nothing to store, so the sheet closes as saved.
    if (titles.isEmpty()) {
        m_saved = true;
        refresh();
        closeSheet();
        return;
    }
    // Set before the coroutine starts, so refresh disables the buttons while the save is awaited.
    m_busy = true;
    refresh();
    // Everything is passed by value, and the sheet is looked up now, while this widget is still
    // inside it. After the await only guarded pointers are used.
    [](QPointer<MultiTaskAddWidget> self, QPointer<BottomSheet> sheet, SaveAction save, QString listId,
       MultiAddChoices choices, QStringList titles, QString submitted) -> QCoro::Task<void> {
        MultiAddOutcome outcome;
        try {
            outcome = co_await save(std::move(listId), std::move(choices), std::move(titles));
        } catch (const std::exception& e) {
            outcome.kind = MultiAddOutcome::Kind::failed;
            outcome.error = QString::fromUtf8(e.what());
            showAppSnackBar(QStringLiteral("Adding items failed: ") + outcome.error, true);
        }
        // A closed widget gets no report, but a successful save still closes its sheet if the
        // sheet remains.
        if (self)
            self->saveFinished(outcome, submitted);
        if (outcome.kind == MultiAddOutcome::Kind::saved)
            Navigator::closeSheet(sheet);
    }(QPointer<MultiTaskAddWidget>(this), QPointer<BottomSheet>(BottomSheet::containing(this)), m_save, m_listId,
                                                                       m_choices, titles, text);
}

void MultiTaskAddWidget::saveFinished(const MultiAddOutcome& outcome, const QString& submitted)
{
    m_busy = false;
    if (outcome.kind == MultiAddOutcome::Kind::saved)
        m_saved = true;
    if (outcome.kind == MultiAddOutcome::Kind::failed) {
        // The stored titles leave the field, so a retry stores each title once.
        const QString rest = textAfterStoredTitles(submitted, outcome.stored);
        if (rest != m_titles->toPlainText())
            m_titles->setPlainText(rest);
    }
    refresh();
}

void MultiTaskAddWidget::handleClosePressed()
{
    // Close is ignored while a save runs or after one has finished.
    if (m_busy || m_saved)
        return;
    if (!m_hasChanges) {
        closeSheet();
        return;
    }
    askUnsavedChanges(this, [this](UnsavedChoice answer) {
        if (answer == UnsavedChoice::save)
            saveChanges();
        else if (answer == UnsavedChoice::dontSave && !m_busy && !m_saved)
            closeSheet();
    });
}

void MultiTaskAddWidget::closeSheet()
{
    Navigator::closeSheet(BottomSheet::containing(this));
}

void MultiTaskAddWidget::keyPressEvent(QKeyEvent* event)
{
    // Enter reaches the sheet only from outside the titles field, which keeps it for a new line.
    if (isEnterKey(event)) {
        // Enter without titles is swallowed and neither saves nor closes.
        if (m_hasChanges)
            saveChanges();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MultiTaskAddWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show starts the sheet and focuses the titles field. Later shows change
    // nothing.
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    startEditorSheet(
        this, [this] { handleClosePressed(); }, [this] { m_titles->setFocus(Qt::OtherFocusReason); });
}

BottomSheet* openMultiTaskAddSheet(AppState& state, const TaskList& list)
{
    Navigator* navigator = AppKeys::navigator();
    // Without a navigator no sheet is made, and the caller gets null.
    if (!navigator)
        return nullptr;
    auto* sheet = new BottomSheet(navigator->host());
    sheet->setObjectName(QStringLiteral("multiAddSheet"));
    QPointer<AppState> guard(&state);
    // The save reaches the state only through the guard. storeTitles answers busy once the state
    // is gone.
    MultiTaskAddWidget::SaveAction save = [guard](QString listId, MultiAddChoices choices, QStringList titles) {
        return storeTitles(guard, std::move(listId), std::move(choices), std::move(titles));
    };
    auto* content = new MultiTaskAddWidget(list.id, list.type, std::move(save));
    // A save still running (from a sheet closed meanwhile) holds this one's Save and Enter too.
    MultiTaskAddSaver& saver = state.multiTaskAddSaver();
    // The held flag starts from the saver's current state and then follows its signal for as long
    // as this widget lives.
    content->setSaveHeld(saver.isSaving());
    QObject::connect(&saver, &MultiTaskAddSaver::savingChanged, content, &MultiTaskAddWidget::setSaveHeld);
    sheet->setContent(content);
    navigator->openSheet(sheet);
    return sheet;
}
