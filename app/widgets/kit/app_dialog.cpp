#include "widgets/kit/app_dialog.h"

#include "widgets/kit/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kBodyWidth = 400;
constexpr int kMaxTextHeight = 360;

// A wrapped paragraph that grows to its text's height, and scrolls beyond kMaxTextHeight.
class ScrollingText : public QScrollArea {
public:
    ScrollingText(const QString& text, QWidget* parent)
        : QScrollArea(parent)
        , m_label(new QLabel(text))
    {
        m_label->setObjectName(QStringLiteral("dialogText"));
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette p = m_label->palette();
        p.setColor(QPalette::WindowText, QColor(AppColors::onSurfaceVariant));
        m_label->setPalette(p);
        setWidget(m_label);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
    }

    QLabel* label() const { return m_label; }

    QSize sizeHint() const override
    {
        return {kBodyWidth, qMin(kMaxTextHeight, m_label->heightForWidth(kBodyWidth))};
    }

    // Not the scroll bars' height: a one-line text takes one line.
    QSize minimumSizeHint() const override
    {
        return {kBodyWidth / 2, qMin(sizeHint().height(), 3 * fontMetrics().height())};
    }

private:
    QLabel* m_label;
};

} // namespace

AppDialog::AppDialog(const QString& title, QWidget* parent)
    : QDialog(parent)
    , m_body(new QVBoxLayout)
    , m_buttons(new QHBoxLayout)
{
    setWindowTitle(title);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    QFont f = titleLabel->font();
    f.setPixelSize(22);
    titleLabel->setFont(f);

    m_body->setSpacing(12);
    m_buttons->setSpacing(8);
    m_buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(titleLabel);
    layout->addLayout(m_body, 1);
    layout->addLayout(m_buttons);
    setMinimumWidth(320);
}

QLabel* AppDialog::addText(const QString& text)
{
    auto* area = new ScrollingText(text, this);
    m_body->addWidget(area);
    return area->label();
}

void AppDialog::addBodyWidget(QWidget* widget)
{
    m_body->addWidget(widget);
}

QPushButton* AppDialog::addButton(const QString& text, int result, const QString& objectName, bool isDefault)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName.isEmpty() ? QStringLiteral("dialogButton") + text : objectName);
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    m_buttons->addWidget(button);
    // done(), not reject(): a Cancel button works even where dismissing is switched off.
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

void AppDialog::reject()
{
    if (m_dismissible)
        QDialog::reject();
}

AppDialog* AppDialog::message(const QString& title, const QString& text,
                              const QList<std::pair<QString, int>>& buttons)
{
    auto* dialog = new AppDialog(title);
    dialog->addText(text);
    for (qsizetype i = 0; i < buttons.size(); ++i)
        dialog->addButton(buttons[i].first, buttons[i].second, {}, i == buttons.size() - 1);
    return dialog;
}

TextInputDialog::TextInputDialog(const QString& title, const QString& initialText, const QString& hint,
                                 const QString& acceptText, const QString& cancelText, QWidget* parent)
    : AppDialog(title, parent)
    , m_field(new QLineEdit(initialText, this))
    , m_canAccept([](const QString& text) { return !text.trimmed().isEmpty(); })
{
    m_field->setObjectName(QStringLiteral("textInputField"));
    m_field->setPlaceholderText(hint);
    m_field->setMinimumWidth(kBodyWidth - 80);
    addBodyWidget(m_field);
    if (!cancelText.isEmpty())
        addButton(cancelText, QDialog::Rejected, QStringLiteral("dialogCancelButton"));
    m_accept = addButton(acceptText, QDialog::Accepted, QStringLiteral("dialogAcceptButton"), true);
    connect(m_field, &QLineEdit::textChanged, this, &TextInputDialog::updateAccept);
    m_field->setFocus();
    updateAccept();
}

void TextInputDialog::setAcceptPredicate(std::function<bool(const QString&)> canAccept)
{
    m_canAccept = std::move(canAccept);
    updateAccept();
}

QString TextInputDialog::text() const
{
    return m_field->text();
}

void TextInputDialog::updateAccept()
{
    m_accept->setEnabled(m_canAccept(m_field->text()));
}
