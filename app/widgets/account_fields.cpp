/*
 * Builds the shared pieces of the account forms: a column with a label over a field and optional
 * smaller helper text, a trailing show/hide toggle for password fields, and a hidden plain-text
 * message line. smallLabel gives every label plain text, word wrap and its colour through the
 * palette's window-text role, and labelledField uses it for both title and helper. The toggle and
 * the message line keep their state on the widgets themselves (echo mode, palette, the isError
 * property), so callers hold nothing extra.
 */
#include "widgets/account_fields.h"

#include "widgets/account_icons.h"
#include "widgets/kit/app_theme.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel* smallLabel(const QString& text, QRgb colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text, so angle brackets or entities in the text show as typed instead of being read as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(colour));
    label->setPalette(p);
    return label;
}

} // namespace

QWidget* labelledField(const QString& label, QLineEdit* field, const QString& helper)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel* title = smallLabel(label, AppColors::onSurfaceVariant, column);
    // The buddy lets a mnemonic in the label text move keyboard focus to the field.
    title->setBuddy(field);
    layout->addWidget(title);
    field->setMinimumHeight(36);
    layout->addWidget(field);
    if (!helper.isEmpty()) {
        QLabel* help = smallLabel(helper, AppColors::onSurfaceVariant, column);
        QFont f = help->font();
        // The helper is drawn at nine tenths of the inherited point size, e.g. 10 pt becomes 9 pt.
        f.setPointSizeF(f.pointSizeF() * 0.9);
        help->setFont(f);
        layout->addWidget(help);
    }
    return column;
}

void addPasswordToggle(QLineEdit* field, const QString& toggleObjectName)
{
    field->setEchoMode(QLineEdit::Password);
    auto* toggle = field->addAction(accountIcon(AccountIcon::ShowPassword), QLineEdit::TrailingPosition);
    toggle->setObjectName(toggleObjectName);
    toggle->setToolTip(QStringLiteral("Show password"));
    // The lambda reads the current echo mode on each trigger, so clicks alternate: the first shows
    // the text and switches to the hide icon, the next hides it again. Using field as context ends
    // the connection when the field is deleted.
    QObject::connect(toggle, &QAction::triggered, field, [field, toggle] {
        const bool hidden = field->echoMode() == QLineEdit::Password;
        field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        toggle->setIcon(accountIcon(hidden ? AccountIcon::HidePassword : AccountIcon::ShowPassword));
        toggle->setToolTip(hidden ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    });
}

QLabel* messageLine(const QString& objectName)
{
    auto* line = new QLabel;
    line->setObjectName(objectName);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    // Selectable, so a user can copy an error message.
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->hide();
    return line;
}

void setMessage(QLabel* line, const QString& text, bool isError)
{
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, QColor(isError ? AppColors::error : AppColors::onSurface));
    line->setPalette(p);
    // The state is also kept as a dynamic property, readable back through property("isError").
    line->setProperty("isError", isError);
    line->setText(text);
    // Empty text hides the line, so setMessage(line, {}) clears it.
    line->setVisible(!text.isEmpty());
}
