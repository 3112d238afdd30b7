#include "widgets/kit/app_dialog.h"

#include "widgets/kit/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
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
        // setWidget fills the label's background; the dialog's surface shows through instead.
        m_label->setAutoFillBackground(false);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
    }

    QLabel* label() const { return m_label; }

    QSize sizeHint() const override { return {kBodyWidth, heightForWidth(kBodyWidth)}; }

    // The height of the text at the width the dialog really gives it, so that a text a line longer
    // there than at the nominal width does not end up behind a scroll bar.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return qMin(kMaxTextHeight, m_label->heightForWidth(width)); }

protected:
    // A scroll bar only for a text taller than the room it gets (the cap, or less in a small window):
    // the scroll area judges by the label's minimum size, which for wrapped text is taller than the
    // text at the width it gets. Judged by the area's own size: the event may be the viewport's, narrowed
    // by a scroll bar shown meanwhile.
    void resizeEvent(QResizeEvent* event) override
    {
        setVerticalScrollBarPolicy(m_label->heightForWidth(width()) > height() ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
        QScrollArea::resizeEvent(event);
    }

public:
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
    // Enter presses the focused button, never another one.
    button->setAutoDefault(true);
    button->setDefault(isDefault);
    m_buttons->addWidget(button);
    // done(), not reject(): a Cancel button works even where dismissing is switched off.
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

void AppDialog::makeTonal(QPushButton* button)
{
    button->setProperty("tonal", true);
    // Only the colours: its shape, padding and focus ring are every button's, from the app's style sheet.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }"
                                         "QPushButton:hover { background: %3; }"
                                         "QPushButton:disabled { background: %4; color: %5; }")
                              .arg(QColor(AppColors::secondaryContainer).name(),
                                   QColor(AppColors::onSecondaryContainer).name(),
                                   QColor(AppColors::primaryContainer).name(),
                                   QColor(AppColors::surfaceContainerHigh).name(), QColor(0xFFA8A3AA).name()));
}

void AppDialog::makeDestructive(QPushButton* button)
{
    button->setProperty("destructive", true);
    // A style sheet of its own: the app's style sheet would override a palette.
    button->setStyleSheet(button->styleSheet()
                          + QStringLiteral("QPushButton { color: %1; }").arg(QColor(AppColors::error).name()));
}

void AppDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(AppColors::surfaceContainerHigh));
    painter.setPen(QColor(AppColors::outlineVariant));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void AppDialog::reject()
{
    if (m_dismissible)
        QDialog::reject();
}

AppDialog* AppDialog::message(const QString& title, const QString& text, const QList<std::pair<QString, int>>& buttons)
{
    auto* dialog = new AppDialog(title);
    dialog->addText(text);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QPushButton* button = dialog->addButton(buttons[i].first, buttons[i].second);
        if (i == 0)
            button->setFocus(Qt::OtherFocusReason);
    }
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
