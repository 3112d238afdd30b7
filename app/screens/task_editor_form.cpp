/*
 * Builds the item editor: a title field, a note preview, and labelled blocks for importance,
 * deadline with a Task | Appointment toggle, duration, alarms and repeat, under a bar of save,
 * close, complete, delete, re-alive and move buttons. The form edits a working copy of the item
 * (m_data); user edits go through markChanged or changeDeadline, which set the changed flag and
 * call refresh. refresh derives the widgets' visibility, text, style and enabled state from that
 * copy, the installed pickers and the given actions. Pickers and store operations run as
 * coroutines holding a QPointer to the form, so a result that arrives after the form is destroyed
 * is dropped. Store operations go through runBusy, which holds off other actions until they end
 * and closes the sheet when they report true.
 */
#include "screens/task_editor_form.h"

#include "domain/detached_task.h"
#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "presentation/editor_form_rules.h"
#include "presentation/repeat_rules.h"
#include "screens/editor_icons.h"
#include "screens/sheet_parts.h"
#include "screens/task_editor_form_buttons.h"
#include "screens/task_editor_pickers.h"
#include "services/seams/prompter.h"
#include "widgets/app_messages.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/navigator.h"
#include "widgets/note_edit_page.h"
#include "widgets/note_preview.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Grey used for placeholder and done-item text and for the icons of inactive symbols and the
// unbolded bold button.
constexpr QRgb kGrey = 0xFF757575;

// Prompter answers.
enum CompleteAnswer { completeCancel = 0, completeDont, completeYes };
// These values are what the prompt buttons return; cancel is 0 in both, and it is also passed as
// dismissResult, so dismissing a prompt counts as cancel.
enum DeleteAnswer { deleteCancel = 0, deleteYes };

// Picker, rule and store failures in this file are all reported here, as an app snack bar.
void reportError(const QString& text)
{
    showAppSnackBar(text, true);
}

// Joins a context and the exception's message, e.g. "Couldn't save" and "disk full" give "Couldn't
// save: disk full"; the message is read as UTF-8.
QString errorText(const QString& what, const std::exception& e)
{
    return what + QStringLiteral(": ") + QString::fromUtf8(e.what());
}

// Turns a colour into the #rrggbb form that style sheets take; the alpha part is dropped.
QString cssColour(QRgb rgb)
{
    return QColor(rgb).name(QColor::HexRgb);
}

// Bold 16-pixel heading used as the label of every block.
QLabel* blockLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(16);
    label->setFont(font);
    return label;
}

// A one-pixel plain horizontal line whose colour is set through the style sheet's color property.
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(cssColour(AppColors::outlineVariant)));
    return line;
}

// A labelled block: the gap above it, the bold label, the content, a divider under it. The gap is part
// of the block, so a hidden block leaves none.
QWidget* block(const QString& label, QWidget* content, QWidget* parent, int gapAbove, QLabel** labelOut = nullptr)
{
    auto* w = new QWidget(parent);
    auto* layout = new QVBoxLayout(w);
    // The gap above is a top margin of the block's own layout, which is why hiding the block also
    // removes its gap.
    layout->setContentsMargins(0, gapAbove, 0, 0);
    layout->setSpacing(6);
    QLabel* l = blockLabel(label, w);
    layout->addWidget(l);
    // The content is reparented into the block, so content made without a parent (as textRow makes
    // it) is owned by the block from here on.
    content->setParent(w);
    layout->addWidget(content);
    layout->addWidget(divider(w));
    // Callers that rename the label later ask for it here; the deadline block does, since refresh
    // retitles it by item type.
    if (labelOut)
        *labelOut = l;
    return w;
}

// A flat 36x36 button with a 22-pixel icon; TabFocus lets the keyboard reach it, while a click
// does not take focus from the title.
QToolButton* iconButton(QWidget* parent, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    b->setFixedSize(36, 36);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A row's text followed by its buttons, to be put in a block.
struct TextRow {
    // Made without a parent; block() takes ownership when the row is put in it.
    QWidget* content;
    QHBoxLayout* layout;
    EditorRowText* text;
};

// The text gets stretch 1, so any buttons a caller adds after it sit at the right end of the row.
TextRow textRow(const QString& textName)
{
    TextRow row;
    row.content = new QWidget;
    row.layout = new QHBoxLayout(row.content);
    row.layout->setContentsMargins(0, 0, 0, 0);
    row.layout->setSpacing(0);
    row.text = new EditorRowText(row.content);
    row.text->setObjectName(textName);
    row.layout->addWidget(row.text, 1);
    return row;
}

// dismissResult is the answer reported when the prompt is closed without pressing any of its
// buttons.
PromptRequest question(const QuestionText& q, std::vector<PromptButton> buttons, int dismissResult)
{
    PromptRequest request;
    request.title = q.title;
    request.text = q.text;
    request.buttons = std::move(buttons);
    request.dismissResult = dismissResult;
    return request;
}

// A non-clickable icon the same size as iconButton, so a row keeps its layout when refresh swaps a
// symbol for a button.
QLabel* symbol(QWidget* parent, EditorIcon icon)
{
    auto* l = new QLabel(parent);
    l->setFixedSize(36, 36);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(editorIcon(icon, QColor(kGrey)).pixmap(22, 22));
    return l;
}

// The tooltip doubles as the accessible name, so screen readers announce the same action the
// tooltip shows.
void setIconButton(QToolButton* b, EditorIcon icon, const QString& tooltip)
{
    b->setIcon(editorIcon(icon));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
}

// Grey or black, italic or not. Style sheets, since the app's style sheet would override a palette.
void styleRowText(QLabel* label, const QString& text, bool grey, bool italic)
{
    label->setText(text);
    const QString sheet = QStringLiteral("color: %1; font-style: %2;")
                              .arg(cssColour(grey ? kGrey : AppColors::onSurface),
                                   italic ? QStringLiteral("italic") : QStringLiteral("normal"));
    // The sheet is only replaced when it differs, since refresh calls this on every change and
    // setting a style sheet restyles the widget.
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

} // namespace

// --- TaskEditTitle ---

TaskEditTitle::TaskEditTitle(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("editorTitle"));
    setPlaceholderText(QStringLiteral("Enter title..."));
    setMinimumHeight(36);
    // A starting style only; the constructor's refresh applies the item's real bold state.
    setBold(true);
}

// A done item's title can be neither edited nor focused; showEvent then gives focus to the form
// instead.
void TaskEditTitle::setDone(bool done)
{
    setReadOnly(done);
    setEnabled(!done);
}

void TaskEditTitle::setBold(bool bold)
{
    // Font weight 700 when bold, 400 otherwise; the focus rule thickens the bottom line in the
    // primary colour.
    const QString sheet = QStringLiteral("QLineEdit { background: transparent; border: none; border-radius: 0px;"
                                         " border-bottom: 1px solid %1; padding: 4px 0px; font-size: 20px;"
                                         " font-weight: %2; }"
                                         "QLineEdit:focus { border-bottom: 2px solid %3; }")
                              .arg(cssColour(AppColors::outlineVariant),
                                   bold ? QStringLiteral("700") : QStringLiteral("400"), cssColour(AppColors::primary));
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

// --- EditorRowText ---

EditorRowText::EditorRowText(QWidget* parent)
    : QLabel(parent)
{
    // Plain text, so row texts are shown as they are and never interpreted as rich text.
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setMinimumHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Starts active; refresh then sets each row by whether it is editable and its picker is
    // installed.
    setActive(true);
}

void EditorRowText::setActive(bool active)
{
    // An inactive row still shows its text but loses the pointing cursor, its Tab stop, and its
    // clicks and Space key.
    m_active = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(active ? Qt::TabFocus : Qt::NoFocus);
}

void EditorRowText::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Emits only when the left button is released inside the label, so pressing and dragging out
    // does not activate it.
    if (m_active && rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton)
        emit clicked();
}

void EditorRowText::keyPressEvent(QKeyEvent* event)
{
    // Space activates the row like a button; all other keys go to QLabel as usual.
    if (m_active && event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

// --- TaskEditorForm ---

TaskEditorForm::TaskEditorForm(EditorKey* editorKey, QString fadingKey, std::optional<QString> taskId,
                               const TaskEditorData& data, Actions actions, bool isDraft, bool initialHasChanges,
                               QWidget* parent)
    : QWidget(parent)
    , m_fadingKey(std::move(fadingKey))
    , m_taskId(std::move(taskId))
    , m_data(data.copy())
    , m_actions(std::move(actions))
    , m_isDraft(isDraft)
    , m_hasChanges(initialHasChanges)
    , m_isSeriesMember(data.seriesId.has_value())
{
    // Fields not listed in the initializer keep their in-class defaults; m_isSeriesMember is read
    // once here from the data's series id and does not change afterwards.
    setObjectName(QStringLiteral("taskEditorForm"));
    // It takes the keyboard when given it (a done item's form, for Enter and Escape) or clicked; on the
    // Tab path it would be a stop that shows nothing.
    setFocusPolicy(Qt::ClickFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Top to bottom: drag handle, button bar, then the scrolling fields.
    layout->addWidget(new SheetDragHandle(this));
    m_buttons = new TaskEditSaveCloseCancelDeleteRealiveButtons(this);
    layout->addWidget(m_buttons);

    auto* scroll = new SheetContentScrollArea(this);
    m_scroll = scroll;
    m_scroll->setObjectName(QStringLiteral("editorFieldsScroll"));
    // Made without a parent; the scroll area's setContent takes it.
    m_fields = new QWidget;
    m_fields->setObjectName(QStringLiteral("editorFields"));
    // buildFields must run before refresh below, since refresh uses every widget it creates.
    buildFields(m_fields);
    scroll->setContent(m_fields);
    layout->addWidget(m_scroll);

    // The button bar only signals; each handler below checks busy state and the needed action
    // itself.
    connect(m_buttons, &TaskEditSaveCloseCancelDeleteRealiveButtons::savePressed, this, &TaskEditorForm::handleSave);
    connect(m_buttons, &TaskEditSaveCloseCancelDeleteRealiveButtons::closePressed, this,
            &TaskEditorForm::handleClosePressed);
    connect(m_buttons, &TaskEditSaveCloseCancelDeleteRealiveButtons::completePressed, this,
            &TaskEditorForm::handleCompletePressed);
    connect(m_buttons, &TaskEditSaveCloseCancelDeleteRealiveButtons::deletePressed, this,
            &TaskEditorForm::handleDeletePressed);
    connect(m_buttons, &TaskEditSaveCloseCancelDeleteRealiveButtons::realivePressed, this,
            &TaskEditorForm::handleRealivePressed);
    connect(m_buttons, &TaskEditSaveCloseCancelDeleteRealiveButtons::movePressed, this,
            &TaskEditorForm::handleMovePressed);

    // The editor key is optional and is only attached when given.
    if (editorKey)
        editorKey->attach(this, this);
    // The first refresh puts every widget in the state of the initial data; the widgets are built
    // with neutral defaults.
    refresh();
}

// The key forgets the form by itself once it is destroyed; it is not touched here, since the root view
// may have deleted the key before its children (this form among them).
TaskEditorForm::~TaskEditorForm() = default;

// Only creates widgets and connects them; their states are all set by refresh.
void TaskEditorForm::buildFields(QWidget* fields)
{
    auto* layout = new QVBoxLayout(fields);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(0);

    // Title (memos: with the bold button).
    auto* titleRow = new QWidget(fields);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_title = new TaskEditTitle(titleRow);
    // Later typing stays in the field; it is copied into m_data only before save, complete and
    // re-alive, and read live by getCurrentTaskEditorData.
    m_title->setText(m_data.title);
    titleLayout->addWidget(m_title, 1);
    m_boldButton = iconButton(titleRow, QStringLiteral("editorBold"));
    // No focus for the bold button, so clicking it leaves focus and the caret in the title.
    m_boldButton->setFocusPolicy(Qt::NoFocus);
    titleLayout->addWidget(m_boldButton);
    layout->addWidget(titleRow);
    // textEdited fires for user typing but not for setText, so loading the title does not mark the
    // form changed.
    connect(m_title, &QLineEdit::textEdited, this, [this] { markChanged(); });
    connect(m_boldButton, &QToolButton::clicked, this, &TaskEditorForm::toggleBold);

    // Note.
    // The note as the user typed it: the preview shows it, the note page edits it.
    m_note = new LinkTextEditingController(m_data.note, this);
    // The note block edits through the shared controller m_note, so m_note->text() always reads
    // the note as last edited.
    m_noteBlock = new TaskShowNote(m_note, fields);
    m_noteBlock->setObjectName(QStringLiteral("editorNote"));
    m_noteBlock->setContentsMargins(0, 20, 0, 0);
    layout->addWidget(m_noteBlock);
    connect(m_noteBlock, &TaskShowNote::changed, this, [this] { markChanged(); });

    // "When?" (bucket items).
    auto* whenContent = new QWidget;
    auto* whenLayout = new QVBoxLayout(whenContent);
    whenLayout->setContentsMargins(0, 0, 0, 0);
    // Entries are added in importanceChoices order, so entry i stands for choices[i]; refresh
    // relies on this when it selects the current one.
    m_whenCombo = new QComboBox(whenContent);
    m_whenCombo->setObjectName(QStringLiteral("editorWhen"));
    // An item-view delegate draws each entry in its own colour; the menu-like default would take the
    // combo's text colour for all of them.
    m_whenCombo->setItemDelegate(new QStyledItemDelegate(m_whenCombo));
    int count = 0;
    const ImportanceChoice* choices = importanceChoices(&count);
    for (int i = 0; i < count; ++i) {
        // Each entry carries its importance as item data and its own colour as the foreground
        // role.
        m_whenCombo->addItem(QString::fromLatin1(choices[i].text), QVariant::fromValue(choices[i].importance));
        m_whenCombo->setItemData(i, QColor(choices[i].rgb), Qt::ForegroundRole);
    }
    whenLayout->addWidget(m_whenCombo);
    m_completedLine = new QLabel(whenContent);
    m_completedLine->setObjectName(QStringLiteral("editorCompleted"));
    styleRowText(m_completedLine, QString(), true, false);
    whenLayout->addWidget(m_completedLine);
    m_whenBlock = block(QStringLiteral("When?"), whenContent, fields, 12);
    layout->addWidget(m_whenBlock);
    // activated fires on user choice only, even when the same entry is chosen again, which still
    // marks the form changed; refresh's setCurrentIndex does not emit it.
    connect(m_whenCombo, &QComboBox::activated, this, [this](int index) {
        m_data.importance = m_whenCombo->itemData(index).toLongLong();
        markChanged();
    });

    // Deadline row with the Task | Appointment toggle.
    TextRow deadline = textRow(QStringLiteral("editorDeadlineText"));
    m_deadlineText = deadline.text;
    // refresh shows either this symbol or the clear button: the symbol when the item is done or
    // has no deadline, the clear button otherwise.
    m_deadlineSymbol = symbol(deadline.content, EditorIcon::Calendar);
    m_deadlineSymbol->setObjectName(QStringLiteral("editorDeadlineSymbol"));
    deadline.layout->addWidget(m_deadlineSymbol);
    m_deadlineClear = iconButton(deadline.content, QStringLiteral("editorDeadlineClear"));
    setIconButton(m_deadlineClear, EditorIcon::Clear, QStringLiteral("Clear deadline"));
    deadline.layout->addWidget(m_deadlineClear);
    deadline.layout->addSpacing(8);
    m_typeToggle = new QWidget(deadline.content);
    m_typeToggle->setObjectName(QStringLiteral("editorTypeToggle"));
    auto* toggleLayout = new QHBoxLayout(m_typeToggle);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->setSpacing(0);
    m_typeTask = new QPushButton(QStringLiteral("Task"), m_typeToggle);
    m_typeTask->setObjectName(QStringLiteral("editorTypeTask"));
    m_typeAppointment = new QPushButton(QStringLiteral("Appointment"), m_typeToggle);
    m_typeAppointment->setObjectName(QStringLiteral("editorTypeAppointment"));
    // Two halves of one segmented button.
    const QString segment =
        QStringLiteral("QPushButton { border: 1px solid %1; padding: 5px 14px; background: transparent; color: %2; %3 }"
                       "QPushButton:checked { background: %4; }");
    // Left half rounded on the left; the right half drops its left border so the two halves share
    // one edge and look like one button.
    m_typeTask->setStyleSheet(
        segment.arg(cssColour(AppColors::outline), cssColour(AppColors::onSurface),
                    QStringLiteral("border-top-left-radius: 12px; border-bottom-left-radius: 12px;"),
                    cssColour(AppColors::secondaryContainer)));
    m_typeAppointment->setStyleSheet(segment.arg(
        cssColour(AppColors::outline), cssColour(AppColors::onSurface),
        QStringLiteral("border-left: none; border-top-right-radius: 12px; border-bottom-right-radius: 12px;"),
        cssColour(AppColors::secondaryContainer)));
    for (QPushButton* b : {m_typeTask, m_typeAppointment}) {
        b->setCheckable(true);
        b->setFocusPolicy(Qt::TabFocus);
        toggleLayout->addWidget(b);
    }
    // The opacity effect lets refresh dim the toggle to 0.6 for a done item; refresh casts
    // graphicsEffect() back to this type.
    m_typeToggle->setGraphicsEffect(new QGraphicsOpacityEffect(m_typeToggle));
    deadline.layout->addWidget(m_typeToggle);
    // The label pointer is kept, since refresh sets its text from the item type.
    m_deadlineBlock = block(QStringLiteral("Deadline"), deadline.content, fields, 16, &m_deadlineLabel);
    m_deadlineLabel->setObjectName(QStringLiteral("editorDeadlineLabel"));
    layout->addWidget(m_deadlineBlock);
    connect(m_deadlineText, &EditorRowText::clicked, this, &TaskEditorForm::pickDeadline);
    connect(m_deadlineClear, &QToolButton::clicked, this, &TaskEditorForm::clearDeadlinePressed);
    connect(m_typeTask, &QPushButton::clicked, this, [this] { setType(ItemKind::Task); });
    // Both buttons are checkable, so a click flips its checked state before setType runs; setType
    // and refresh restore the states from m_data.
    connect(m_typeAppointment, &QPushButton::clicked, this, [this] { setType(ItemKind::Appointment); });

    // "Time to Complete" (tasks).
    TextRow duration = textRow(QStringLiteral("editorDurationText"));
    m_durationText = duration.text;
    m_durationButton = iconButton(duration.content, QStringLiteral("editorDurationButton"));
    duration.layout->addWidget(m_durationButton);
    m_durationSymbol = symbol(duration.content, EditorIcon::Clock);
    duration.layout->addWidget(m_durationSymbol);
    m_durationBlock = block(QStringLiteral("Time to Complete"), duration.content, fields, 12);
    layout->addWidget(m_durationBlock);
    // A click on the text opens the picker and marks nothing if it is cancelled, unlike the icon
    // path in durationIconPressed.
    connect(m_durationText, &EditorRowText::clicked, this, [this] { selectDuration(false); });
    connect(m_durationButton, &QToolButton::clicked, this, &TaskEditorForm::durationIconPressed);

    // "Sound an Alarm".
    TextRow alarm = textRow(QStringLiteral("editorAlarmText"));
    m_alarmText = alarm.text;
    m_alarmButton = iconButton(alarm.content, QStringLiteral("editorAlarmButton"));
    alarm.layout->addWidget(m_alarmButton);
    m_alarmBlock = block(QStringLiteral("Sound an Alarm"), alarm.content, fields, 12);
    layout->addWidget(m_alarmBlock);
    // The text opens the picker with sorting on; the icon path (alarmIconPressed) asks with
    // sorting off.
    connect(m_alarmText, &EditorRowText::clicked, this, [this] { pickAlarms(true); });
    connect(m_alarmButton, &QToolButton::clicked, this, &TaskEditorForm::alarmIconPressed);

    // "Repeat?".
    TextRow repeat = textRow(QStringLiteral("editorRepeatText"));
    m_repeatText = repeat.text;
    m_repeatButton = iconButton(repeat.content, QStringLiteral("editorRepeatButton"));
    repeat.layout->addWidget(m_repeatButton);
    m_repeatBlock = block(QStringLiteral("Repeat?"), repeat.content, fields, 12);
    layout->addWidget(m_repeatBlock);
    // The text always opens the repeat picker; the button beside it clears an existing repeat
    // instead.
    connect(m_repeatText, &EditorRowText::clicked, this, &TaskEditorForm::pickRecurrence);
    connect(m_repeatButton, &QToolButton::clicked, this, &TaskEditorForm::repeatIconPressed);

    // The stretch keeps the blocks packed at the top when the sheet is taller than its fields.
    layout->addStretch(1);
}

void TaskEditorForm::refresh()
{
    // True only while the widgets are being updated; it is cleared before stateChanged is emitted.
    m_refreshing = true;
    const EditorFlags flags = editorFlags(m_data);
    const EditorSections sections = editorSections(m_data);
    // An empty (null) picker entry means that picker is unavailable, which makes its row inactive
    // and its set button disabled.
    const TaskEditorPickers& pickers = TaskEditorPickers::installed();

    // Title.
    m_title->setDone(flags.done);
    m_title->setBold(sections.titleBold);
    m_boldButton->setVisible(sections.boldButton);
    const bool bold = m_data.titleBold;
    // Primary colour when bold, grey otherwise; the tooltip names what a click would do, e.g.
    // "Unbold title" while bold.
    m_boldButton->setIcon(editorIcon(EditorIcon::FormatBold, QColor(bold ? AppColors::primary : kGrey)));
    m_boldButton->setToolTip(bold ? QStringLiteral("Unbold title") : QStringLiteral("Bold title"));
    m_boldButton->setAccessibleName(m_boldButton->toolTip());

    // "When?".
    m_whenBlock->setVisible(sections.whenBlock);
    m_whenCombo->setVisible(!flags.done);
    int count = 0;
    const ImportanceChoice* choices = importanceChoices(&count);
    // Selects the entry whose importance matches and colours the combo's text with it; if none
    // matches, the previous index and colour stay.
    for (int i = 0; i < count; ++i) {
        if (choices[i].importance == m_data.importance) {
            m_whenCombo->setCurrentIndex(i);
            m_whenCombo->setStyleSheet(
                QStringLiteral(
                    "QComboBox#editorWhen { color: %1; border: none; background: transparent; padding: 6px 0px; }")
                    .arg(cssColour(choices[i].rgb)));
        }
    }
    const QString completed = completedLine(m_data);
    m_completedLine->setText(completed);
    // The completed line appears only for a done item whose completedLine text is not empty.
    m_completedLine->setVisible(flags.done && !completed.isEmpty());

    // Deadline row and toggle.
    m_deadlineBlock->setVisible(sections.deadlineRow);
    m_deadlineLabel->setText(deadlineLabel(m_data.type));
    const RowText deadline = deadlineRowText(m_data);
    const bool hasDeadline = m_data.deadlineUtc.has_value();
    // Grey when done or a placeholder; italic only for a placeholder on an open item or on a done
    // item without a deadline. E.g. done, placeholder and a deadline gives grey, not italic.
    styleRowText(m_deadlineText, deadline.text, flags.done || deadline.placeholder,
                 deadline.placeholder && (!flags.done || !hasDeadline));
    // The row opens the picker only on an open item and only when a deadline picker is installed.
    m_deadlineText->setActive(!flags.done && pickers.pickDeadline != nullptr);
    m_deadlineSymbol->setVisible(flags.done || !hasDeadline);
    // Of symbol and clear button exactly one shows: done gives the symbol; open with a deadline
    // gives the clear button; open without gives the symbol.
    m_deadlineClear->setVisible(!flags.done && hasDeadline);
    m_typeTask->setChecked(m_data.type == ItemKind::Task);
    m_typeAppointment->setChecked(m_data.type == ItemKind::Appointment);
    m_typeToggle->setEnabled(!flags.done);
    // The cast relies on buildFields having set a QGraphicsOpacityEffect on the toggle.
    static_cast<QGraphicsOpacityEffect*>(m_typeToggle->graphicsEffect())->setOpacity(flags.done ? 0.6 : 1.0);

    // "Time to Complete".
    m_durationBlock->setVisible(sections.timeToCompleteRow);
    const RowText duration = durationRowText(m_data);
    // Grey for the placeholder; italic when a duration is set.
    styleRowText(m_durationText, duration.text, duration.placeholder, !duration.placeholder);
    m_durationText->setActive(!flags.done && pickers.pickDuration != nullptr);
    m_durationButton->setVisible(!flags.done);
    // A done item shows the fixed clock symbol in place of the button.
    m_durationSymbol->setVisible(flags.done);
    // Without a duration the button sets one and needs the picker; with one it clears it and stays
    // enabled.
    if (duration.placeholder) {
        setIconButton(m_durationButton, EditorIcon::Clock, QStringLiteral("Set duration"));
        m_durationButton->setEnabled(pickers.pickDuration != nullptr);
    } else {
        setIconButton(m_durationButton, EditorIcon::Clear, QStringLiteral("Clear duration"));
        m_durationButton->setEnabled(true);
    }

    // "Sound an Alarm" and "Repeat?".
    m_alarmBlock->setVisible(sections.alarmAndRepeatRows);
    m_repeatBlock->setVisible(sections.alarmAndRepeatRows);
    const RowText alarms = alarmRowText(m_data);
    styleRowText(m_alarmText, alarms.text, alarms.placeholder, alarms.placeholder);
    // Unlike the deadline and duration rows, the alarm row stays active on a done item as long as
    // a picker is installed.
    m_alarmText->setActive(pickers.pickAlarms != nullptr);
    if (flags.noAlarms) {
        setIconButton(m_alarmButton, EditorIcon::Alarm, QStringLiteral("Set alarms"));
        m_alarmButton->setEnabled(pickers.pickAlarms != nullptr);
    } else {
        setIconButton(m_alarmButton, EditorIcon::Clear, QStringLiteral("Clear alarms"));
        m_alarmButton->setEnabled(true);
    }
    // A locked repeat is drawn grey and italic.
    styleRowText(m_repeatText, repeatRowText(m_data), flags.locked, flags.locked);
    // A series member's repeat row stays active without a picker, because pickRecurrence answers
    // it with a dialog.
    m_repeatText->setActive(m_isSeriesMember || pickers.pickRepeat != nullptr);
    if (flags.hasRepeat) {
        setIconButton(m_repeatButton, EditorIcon::Clear, QStringLiteral("Clear repeat"));
        m_repeatButton->setEnabled(true);
    } else {
        setIconButton(m_repeatButton, EditorIcon::Repeat, QStringLiteral("Set repeats"));
        m_repeatButton->setEnabled(m_isSeriesMember || pickers.pickRepeat != nullptr);
    }

    // A timed item's rows come and go with its deadline and its type: their room is kept, so that the
    // sheet keeps its height and its buttons their place.
    int reserved = 0;
    // E.g. a timed open item with the duration and alarm blocks hidden reserves their two
    // size-hint heights; visible blocks add nothing.
    if (flags.timed && !flags.done) {
        for (QWidget* block : {m_durationBlock, m_alarmBlock, m_repeatBlock}) {
            if (block->isHidden())
                reserved += block->sizeHint().height();
        }
    }
    // Set on every refresh, so the reserve drops back to 0 when the blocks show again or the item
    // is done.
    m_scroll->setReservedHeight(reserved);

    // Buttons.
    EditorButtonInputs in;
    in.isDraft = m_isDraft;
    in.isDone = m_data.completedUtc.has_value();
    in.hasChanges = m_hasChanges;
    // A draft may be saved without changes, since saving is what creates the new item.
    in.canSaveUnchanged = m_isDraft;
    in.busy = m_busy;
    in.canSave = canSave();
    // Complete and delete need a stored id and an action; a draft has no id, so both stay off for
    // it.
    in.canComplete = m_taskId && m_actions.complete != nullptr;
    in.canDelete = m_taskId && m_actions.remove != nullptr;
    in.realiveShown = m_actions.realiveShown;
    in.canRealive = m_actions.onRealive != nullptr;
    in.moveShown = m_actions.moveShown;
    in.canMove = m_actions.onMove != nullptr;
    // editorButtonStates turns these inputs into each button's visibility and enabled state.
    m_buttons->setStates(editorButtonStates(in));

    m_refreshing = false;
    // Emitted after every refresh, whether or not anything changed.
    emit stateChanged();
}

void TaskEditorForm::markChanged()
{
    // Every edit except a deadline change comes through here; deadline changes go through
    // changeDeadline so m_deadlineUndo sees the data before and after them.
    m_deadlineUndo.otherChange();
    m_hasChanges = true;
    refresh();
}

void TaskEditorForm::changeDeadline(TaskEditorData changed)
{
    // The old data and flag go to the undo before m_data is replaced, the new data after; swapping
    // the calls would record the new data as the old.
    m_deadlineUndo.beforeChange(m_data, m_hasChanges);
    m_data = std::move(changed);
    m_deadlineUndo.afterChange(m_data);
    m_hasChanges = true;
    refresh();
}

// Writes the live title and note into m_data; save, complete and re-alive call it, delete and move
// do not.
void TaskEditorForm::copyTextsIntoWorkingCopy()
{
    m_data.title = m_title->text();
    m_data.note = m_note->text();
}

// Reads the live title and note into a copy, leaving m_data as it is.
TaskEditorData TaskEditorForm::getCurrentTaskEditorData() const
{
    TaskEditorData data = m_data.copy();
    data.title = m_title->text();
    data.note = m_note->text();
    return data;
}

void TaskEditorForm::revertDeadlineTo(std::optional<QDateTime> deadlineUtc)
{
    // The undo restores the deadline into m_data and returns the changed flag the form keeps
    // afterwards.
    m_hasChanges = m_deadlineUndo.undo(m_data, std::move(deadlineUtc), m_hasChanges);
    refresh();
}

void TaskEditorForm::setSaveHeld(bool held)
{
    // A no-op when nothing changes, so repeated calls do not refresh; a held save makes canSave
    // false.
    if (held == m_saveHeld)
        return;
    m_saveHeld = held;
    refresh();
}

bool TaskEditorForm::canSave() const
{
    // Save needs a save action and no hold; an empty onSave (a draft whose save rule cannot run)
    // disables it.
    return m_actions.onSave && !m_saveHeld;
}

BottomSheet* TaskEditorForm::sheet() const
{
    // Null when the form is not inside a bottom sheet, in which case isClosing returns false.
    return BottomSheet::containing(this);
}

bool TaskEditorForm::isClosing() const
{
    const BottomSheet* s = sheet();
    return s && s->isClosing();
}

void TaskEditorForm::closeEditor()
{
    Navigator::closeSheet(sheet());
}

// --- keys and focus ---

void TaskEditorForm::keyPressEvent(QKeyEvent* event)
{
    // Enter reaches the form once, whether the title field (which passes it on) or the form had focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // handleEnter decides whether Enter saves; the key is accepted either way so it goes no
        // further.
        handleEnter();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TaskEditorForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is set up only on the first show; later shows keep whatever focus there is.
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    // startEditorSheet gets the close handler (for Escape and sheet dismissal) and the focus step
    // to run.
    startEditorSheet(
        this, [this] { handleClosePressed(); },
        [this] {
            // The title, unless it cannot be edited (a done item): then the form, for Enter and
            // Escape.
            if (m_title->isEnabled()) {
                // A title longer than its field is shown from its start, not scrolled to its end.
                if (m_title->fontMetrics().horizontalAdvance(m_title->text()) > m_title->contentsRect().width())
                    m_title->setCursorPosition(0);
                m_title->setFocus(Qt::OtherFocusReason);
            } else {
                setFocus(Qt::OtherFocusReason);
            }
        });
}

// --- actions ---

void TaskEditorForm::handleEnter()
{
    // saveOnEnter decides from the changed, draft, busy and can-save states; when it declines,
    // Enter does nothing.
    if (saveOnEnter(m_hasChanges, m_isDraft, m_busy, canSave()))
        handleSave();
}

void TaskEditorForm::handleSave()
{
    // Guards against a second save while one runs and against a missing or held save action.
    if (m_busy || !canSave())
        return;
    // A repeat ending before the deadline shows a dialog and aborts; the form stays open and
    // unchanged.
    if (repeatEndsTooEarlyFor(m_data))
        return;
    copyTextsIntoWorkingCopy();
    // The action and a copy of the data go into the operation by value, so it runs on the data as
    // of this press even if the form is edited or destroyed meanwhile.
    DataAction save = m_actions.onSave;
    TaskEditorData data = m_data.copy();
    runBusy([save, data]() { return save(data); }, QStringLiteral("Couldn't save"));
}

void TaskEditorForm::runBusy(std::function<QCoro::Task<bool>()> op, QString failure)
{
    // Busy is set and refreshed before the operation starts, so the buttons are disabled at once.
    m_busy = true;
    refresh();
    // The coroutine takes everything by value; the QPointers become null if the form or sheet is
    // destroyed while it waits.
    [](QPointer<TaskEditorForm> form, QPointer<BottomSheet> sheet, std::function<QCoro::Task<bool>()> work,
       QString failureText) -> QCoro::Task<void> {
        bool close = false;
        try {
            // The operation's result decides closing: true closes the sheet; a thrown exception
            // leaves close false, so the sheet stays open after the error is shown.
            close = co_await work();
        } catch (const std::exception& e) {
            reportError(errorText(failureText, e));
        } catch (...) {
            reportError(failureText);
        }
        // Clears busy and refreshes, skipped when the form is gone.
        if (form)
            form->operationFinished();
        // The sheet pointer was taken before the await, so the sheet is closed even if the form
        // itself was destroyed meanwhile.
        if (close)
            Navigator::closeSheet(sheet);
    }(QPointer<TaskEditorForm>(this), QPointer<BottomSheet>(sheet()), std::move(op), std::move(failure));
}

void TaskEditorForm::operationFinished()
{
    m_busy = false;
    refresh();
}

void TaskEditorForm::ask(PromptRequest request, void (TaskEditorForm::*onAnswer)(int))
{
    // The prompt's answer is passed to the given member function of this form.
    askThen(this, std::move(request), [this, onAnswer](int answer) { (this->*onAnswer)(answer); });
}

void TaskEditorForm::handleClosePressed()
{
    // With no unsaved changes, or no save rule to run, Close closes without asking.
    if (!m_hasChanges || !m_actions.onSave) {
        closeEditor();
        return;
    }
    // Saving closes the sheet only if the save operation reports true; Cancel or dismissal keeps
    // the editor open.
    askUnsavedChanges(this, [this](UnsavedChoice answer) {
        if (answer == UnsavedChoice::save)
            handleSave();
        else if (answer == UnsavedChoice::dontSave)
            closeEditor();
    });
}

void TaskEditorForm::handleCompletePressed()
{
    if (m_busy)
        return;
    // Dismissing the prompt counts as Cancel; only "Complete" goes on.
    ask(question(completeQuestion(m_data.type, m_data.title),
                 {{QStringLiteral("Cancel"), completeCancel},
                  {QStringLiteral("Don't complete"), completeDont},
                  {QStringLiteral("Complete"), completeYes}},
                 completeCancel),
        &TaskEditorForm::completeAnswered);
}

void TaskEditorForm::completeAnswered(int answer)
{
    // Rechecked, since the form may have become busy or lost its action while the prompt was open.
    if (answer != completeYes || m_busy || !m_taskId || !m_actions.complete)
        return;
    copyTextsIntoWorkingCopy();
    RowAction complete = m_actions.complete;
    const QString key = m_fadingKey;
    // The row is built from the working copy with the stored id; the fading key names the card to
    // fade.
    const Task row = m_data.toDbTask(*m_taskId);
    runBusy([complete, key, row]() { return complete(key, row); }, QStringLiteral("Couldn't complete"));
}

void TaskEditorForm::handleDeletePressed()
{
    if (m_busy)
        return;
    // A locked item skips the confirmation here.
    if (editorFlags(m_data).locked) {
        // The delete operation asks its own scope question.
        deleteAnswered(deleteYes);
        return;
    }
    PromptButton confirm{QStringLiteral("Delete"), deleteYes};
    confirm.destructive = true;
    ask(question(deleteQuestion(m_data.type, m_data.title), {{QStringLiteral("Cancel"), deleteCancel}, confirm},
                 deleteCancel),
        &TaskEditorForm::deleteAnswered);
}

void TaskEditorForm::deleteAnswered(int answer)
{
    // Rechecked after the prompt, as in completeAnswered.
    if (answer != deleteYes || m_busy || !m_taskId || !m_actions.remove)
        return;
    // The title and note typed since are not part of a deletion.
    RowAction remove = m_actions.remove;
    // The operation gets the fading key and the row by value, like complete.
    const QString key = m_fadingKey;
    const Task row = m_data.toDbTask(*m_taskId);
    runBusy([remove, key, row]() { return remove(key, row); }, QStringLiteral("Couldn't delete"));
}

void TaskEditorForm::handleRealivePressed()
{
    // Re-alive saves the typed title and note together with the rest of the working copy.
    if (m_busy || !m_actions.onRealive)
        return;
    copyTextsIntoWorkingCopy();
    DataAction realive = m_actions.onRealive;
    TaskEditorData data = m_data.copy();
    runBusy([realive, data]() { return realive(data); }, QStringLiteral("Couldn't re-alive"));
}

void TaskEditorForm::handleMovePressed()
{
    if (m_busy || !m_actions.onMove)
        return;
    // The move action is run as given; the typed title and note are not copied into m_data first.
    runBusy(m_actions.onMove, QStringLiteral("Couldn't move"));
}

// --- controls ---

void TaskEditorForm::toggleBold()
{
    // The toggle is a change; afterwards the title's selection is dropped and the caret put at its
    // end, since the bold button takes no focus and the title keeps it.
    m_data.titleBold = !m_data.titleBold;
    markChanged();
    m_title->deselect();
    m_title->setCursorPosition(m_title->text().size());
}

void TaskEditorForm::setType(const ItemKind& type)
{
    // A done item keeps its type; the refresh puts back the toggle's checked states that the click
    // flipped.
    if (editorFlags(m_data).done) {
        refresh();
        return;
    }
    m_data.type = type;
    markChanged();
}

void TaskEditorForm::pickDeadline()
{
    const auto& pick = TaskEditorPickers::installed().pickDeadline;
    // No picker, or a done item: nothing happens.
    if (!pick || m_data.isDone)
        return;
    [](QPointer<TaskEditorForm> form, decltype(TaskEditorPickers::pickDeadline) picker,
       DeadlinePickerStart start) -> QCoro::Task<void> {
        std::optional<DeadlinePick> answer;
        try {
            // A throwing picker is reported and treated as a cancel, since answer stays empty.
            answer = co_await picker(start);
        } catch (const std::exception& e) {
            reportError(errorText(QStringLiteral("Couldn't pick the deadline"), e));
        }
        // A cancelled pick or a destroyed form changes nothing.
        if (!form || !answer)
            co_return;
        // The pick is applied to a copy, so a deadline refused below leaves m_data untouched.
        TaskEditorData moved = form->m_data;
        try {
            // The start's all-day flag is passed along with the pick's, so the apply step can tell
            // whether the all-day state changed.
            applyPickedDeadline(moved, answer->local, answer->allDay, start.initialAllDay);
        } catch (const std::exception& e) {
            reportError(errorText(QStringLiteral("Couldn't apply the deadline to the repeat"), e));
        }
        // A deadline after the end of the repeat chosen here is not taken.
        if (form->repeatEndsTooEarlyFor(moved))
            co_return;
        // Goes through changeDeadline so the deadline undo records the change.
        form->changeDeadline(std::move(moved));
    }(QPointer<TaskEditorForm>(this), pick, deadlinePickerStart(m_data));
}

bool TaskEditorForm::repeatEndsTooEarlyFor(const TaskEditorData& data) const
{
    // Series members skip the check, since their repeat is not edited here.
    if (m_isSeriesMember)
        return false;
    const std::optional<QDate> earliest = repeatEndsTooEarly(data.recurrenceJson, data.deadlineUtc, todayLocal());
    if (!earliest)
        return false;
    // The dialog runs detached; callers only see true and stop.
    runDetached(showAppDialog(repeatEndsTooEarlyTitle(), repeatEndsTooEarlyText(*earliest)));
    return true;
}

void TaskEditorForm::clearDeadlinePressed()
{
    // Cleared on a copy and passed through changeDeadline, so the undo sees it like a picked
    // deadline.
    TaskEditorData cleared = m_data;
    clearDeadline(cleared);
    changeDeadline(std::move(cleared));
}

void TaskEditorForm::selectDuration(bool markAnyway)
{
    const auto& pick = TaskEditorPickers::installed().pickDuration;
    // No picker, or a done item: nothing happens.
    if (!pick || m_data.isDone)
        return;
    [](QPointer<TaskEditorForm> form, decltype(TaskEditorPickers::pickDuration) picker, Duration initial,
       bool mark) -> QCoro::Task<void> {
        std::optional<Duration> answer;
        try {
            answer = co_await picker(initial);
        } catch (const std::exception& e) {
            reportError(errorText(QStringLiteral("Couldn't pick the duration"), e));
        }
        if (!form)
            co_return;
        if (answer) {
            // The picked duration is stored as its count.
            form->m_data.timeToComplete = answer->count();
            form->markChanged();
        } else if (mark) {
            form->markChanged();
        }
    }(QPointer<TaskEditorForm>(this), pick, Duration(m_data.timeToComplete), markAnyway);
}

void TaskEditorForm::durationIconPressed()
{
    // Below 1 means no duration: e.g. 0 opens the picker, while any set duration is cleared back
    // to 0.
    if (m_data.timeToComplete < 1) {
        // A dialog cancelled from the icon still counts as a change.
        selectDuration(true);
        return;
    }
    m_data.timeToComplete = 0;
    markChanged();
}

void TaskEditorForm::pickAlarms(bool sorted)
{
    const auto& pick = TaskEditorPickers::installed().pickAlarms;
    // Without an alarm picker nothing happens.
    if (!pick)
        return;
    [](QPointer<TaskEditorForm> form, decltype(TaskEditorPickers::pickAlarms) picker, QList<OptionalDuration> current,
       bool allDay, bool sort) -> QCoro::Task<void> {
        std::optional<QList<OptionalDuration>> answer;
        try {
            // The alarm dialog comes first; the form is checked again afterwards, since it may
            // have been destroyed while the dialog was open.
            co_await defaultCantScheduleAlarmDialog();
            if (!form)
                co_return;
            answer = co_await picker(current, allDay);
        } catch (const std::exception& e) {
            reportError(errorText(QStringLiteral("Couldn't pick the alarms"), e));
        }
        if (!form || !answer)
            co_return;
        // applyPickedAlarms reports whether the alarms changed; only then is the form marked
        // changed.
        if (applyPickedAlarms(form->m_data, *answer, sort))
            form->markChanged();
    }(QPointer<TaskEditorForm>(this), pick, m_data.alertOffsets, m_data.isAllDay, sorted);
}

void TaskEditorForm::alarmIconPressed()
{
    // Without alarms the icon opens the picker unsorted; with alarms it clears them.
    if (editorFlags(m_data).noAlarms) {
        pickAlarms(false);
        return;
    }
    clearAlarms(m_data);
    markChanged();
}

void TaskEditorForm::pickRecurrence()
{
    // A series member's repeat is not changed here: a dialog is shown and the picker is not
    // opened.
    if (m_isSeriesMember) {
        runDetached(showOkDialog());
        return;
    }
    const auto& pick = TaskEditorPickers::installed().pickRepeat;
    if (!pick)
        return;
    // The request holds the rule, deadline and all-day state as of this click.
    RepeatPickRequest request;
    request.ruleText = m_data.recurrenceJson;
    request.deadlineUtc = m_data.deadlineUtc;
    request.isAllDay = m_data.isAllDay;
    [](QPointer<TaskEditorForm> form, decltype(TaskEditorPickers::pickRepeat) picker,
       RepeatPickRequest r) -> QCoro::Task<void> {
        std::optional<nlohmann::ordered_json> answer;
        try {
            answer = co_await picker(r);
        } catch (const std::exception& e) {
            reportError(errorText(QStringLiteral("Couldn't pick the repeat"), e));
        }
        if (!form || !answer)
            co_return;
        try {
            // A rule that cannot be read is reported and leaves the form unmarked; an unchanged
            // rule marks nothing.
            if (applyPickedRule(form->m_data, *answer))
                form->markChanged();
        } catch (const std::exception& e) {
            reportError(errorText(QStringLiteral("Couldn't read the repeat"), e));
        }
    }(QPointer<TaskEditorForm>(this), pick, std::move(request));
}

void TaskEditorForm::repeatIconPressed()
{
    // With a repeat the icon clears it; without one it opens the picker, which for a series member
    // shows the dialog instead.
    if (editorFlags(m_data).hasRepeat) {
        clearRepeat(m_data);
        markChanged();
        return;
    }
    pickRecurrence();
}
