/*
 * Builds the editor's row of six icon buttons, each wired to its own press signal, and lets the
 * form show, hide, enable or disable every button from one EditorButtonStates value. The
 * constructor gives each button the same size, icon size, tooltip and focus rule, then lays them
 * out after a stretch so that they sit at the row's end in a fixed order. After construction, only
 * setStates changes which buttons are visible or usable; the row itself runs no action.
 */
#include "screens/task_editor_form_buttons.h"

#include "screens/editor_icons.h"
#include "widgets/kit/kit_icons.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

// An icon button with its tooltip; disabled while its action cannot run.
QToolButton* actionButton(QWidget* parent, const QIcon& icon, const QString& tooltip, const QString& name)
{
    // The name is also the lookup key for finding a button by object name, for example from tests,
    // so each button gets its own name.
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    // The tooltip also serves as the accessible name, so a screen reader announces the same word
    // that the pointer shows.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    // A fixed 44 by 44 leaves a touch margin around the 24-pixel icon and keeps every button the
    // same width, whatever its icon.
    button->setFixedSize(44, 44);
    // Tab focus only: a click on a button does not take keyboard focus away from the field being
    // edited.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void apply(QToolButton* button, const EditorButtonState& state)
{
    // Visibility and the enabled state are set separately, so a button can stay shown but disabled
    // while its action cannot run.
    button->setVisible(state.shown);
    button->setEnabled(state.enabled);
}

} // namespace

TaskEditSaveCloseCancelDeleteRealiveButtons::TaskEditSaveCloseCancelDeleteRealiveButtons(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("editorButtons"));
    setFixedHeight(kHeight);
    // One colour for all six icons; the Close icon comes from the kit set, the other five from the
    // editor set.
    const QColor iconColour(AppColors::onSurfaceVariant);
    m_save = actionButton(this, editorIcon(EditorIcon::Save, iconColour), QStringLiteral("Save"),
                          QStringLiteral("editorSave"));
    m_complete = actionButton(this, editorIcon(EditorIcon::CheckCircle, iconColour), QStringLiteral("Complete"),
                              QStringLiteral("editorComplete"));
    m_realive = actionButton(this, editorIcon(EditorIcon::Restore, iconColour), QStringLiteral("Re-alive"),
                             QStringLiteral("editorRealive"));
    m_move = actionButton(this, editorIcon(EditorIcon::MoveToFolder, iconColour), QStringLiteral("Move"),
                          QStringLiteral("editorMove"));
    m_delete = actionButton(this, editorIcon(EditorIcon::Delete, iconColour), QStringLiteral("Delete"),
                            QStringLiteral("editorDelete"));
    m_close =
        actionButton(this, kitIcon(KitIcon::Close, iconColour), QStringLiteral("Close"), QStringLiteral("editorClose"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    // The stretch before the buttons pushes them to the row's end; the order of this loop is the
    // order on screen.
    row->addStretch(1);
    for (QToolButton* b : {m_save, m_complete, m_realive, m_move, m_delete, m_close})
        row->addWidget(b);

    // Each click is passed on as a signal of this row; the form connected to these signals decides
    // what a press does.
    connect(m_save, &QToolButton::clicked, this, &TaskEditSaveCloseCancelDeleteRealiveButtons::savePressed);
    connect(m_complete, &QToolButton::clicked, this, &TaskEditSaveCloseCancelDeleteRealiveButtons::completePressed);
    connect(m_realive, &QToolButton::clicked, this, &TaskEditSaveCloseCancelDeleteRealiveButtons::realivePressed);
    connect(m_move, &QToolButton::clicked, this, &TaskEditSaveCloseCancelDeleteRealiveButtons::movePressed);
    connect(m_delete, &QToolButton::clicked, this, &TaskEditSaveCloseCancelDeleteRealiveButtons::deletePressed);
    connect(m_close, &QToolButton::clicked, this, &TaskEditSaveCloseCancelDeleteRealiveButtons::closePressed);
}

void TaskEditSaveCloseCancelDeleteRealiveButtons::setStates(const EditorButtonStates& s)
{
    apply(m_save, s.save);
    apply(m_complete, s.complete);
    apply(m_realive, s.realive);
    apply(m_move, s.move);
    apply(m_delete, s.del);
    apply(m_close, s.close);
}
