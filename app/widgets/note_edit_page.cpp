/*
 * Holds a note's text in a controller, draws the links in it, and builds the full-screen overlay
 * page that edits it. The page's text field pushes every change into the controller. While the
 * shown text still matches what it showed at opening, the field gives back the stored note
 * unchanged. After each change of text, cursor or selection the page works out again whether the
 * caret or selection lies inside a link, and that shows or hides "Open link" in the bar and the
 * context menu. showFullScreenNoteEditor creates the page over the navigator's host, has the
 * navigator track it, deletes it once hidden after closing, and opens it.
 */
#include "widgets/note_edit_page.h"

#include "domain/note_links.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Passed to ModalOverlay as the length of the slide in milliseconds.
constexpr int kAnimationMs = 250;
constexpr int kBodyPadding = 12;
constexpr int kDoneWidth = 80;

// A box with an arrow leaving its top right corner.
QIcon openInNewIcon()
{
    // Painted at 48 px with a scale of 2, so the path on its 24-unit grid fills the pixmap at
    // twice the size.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    QPen pen(QColor(AppColors::primary), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    path.moveTo(11, 5);
    path.lineTo(5, 5);
    path.lineTo(5, 19);
    path.lineTo(19, 19);
    path.lineTo(19, 13);
    path.moveTo(13, 5);
    path.lineTo(19, 5);
    path.lineTo(19, 11);
    path.moveTo(19, 5);
    path.lineTo(11, 13);
    painter.drawPath(path);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

LinkTextEditingController::LinkTextEditingController(const QString& text, QObject* parent)
    : QObject(parent)
    , m_text(text)
{
}

void LinkTextEditingController::setText(const QString& text)
{
    // Setting the same text emits nothing, so listeners only hear real changes.
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

LinkHighlighter::LinkHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
{
}

void LinkHighlighter::highlightBlock(const QString& text)
{
    QTextCharFormat link;
    link.setForeground(QColor(AppColors::primary));
    link.setFontUnderline(true);
    // Links never cross a line break, so each line is searched on its own.
    for (const LinkRange& range : findLinks(text))
        setFormat(range.start, range.length(), link);
}

QString documentText(const QTextDocument* document)
{
    // toRawText keeps no-break spaces, which toPlainText turns into plain spaces. Paragraph
    // separators are then turned into "\n".
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void openNoteLink(QWidget* view, const QString& link)
{
    // The coroutine lambda is called at once, and its parameters are copies. The QPointer lets it
    // tell, after the await, whether the view was destroyed meanwhile.
    [](QPointer<QWidget> shown, QString text) -> QCoro::Task<void> {
        const bool opened = co_await openLink(text);
        // No snack bar when the link opened, or when the view is gone or hidden.
        if (opened || !shown || !shown->isVisible())
            co_return;
        if (SnackBarHost* snackBar = AppKeys::snackBarHost())
            snackBar->show(QStringLiteral("Couldn't open ") + text, false, SnackBarHost::kScreenDurationMs);
    }(view, link);
}

FullScreenNoteEditor::FullScreenNoteEditor(QWidget* host, LinkTextEditingController* controller)
    : ModalOverlay(host, kAnimationMs)
    , m_controller(controller)
    , m_original(controller->text())
    , m_field(new QPlainTextEdit(panel()))
    , m_openLink(new QToolButton(panel()))
{
    setObjectName(QStringLiteral("noteEditPage"));
    panel()->setObjectName(QStringLiteral("noteEditPanel"));

    auto* done = new QToolButton(panel());
    done->setObjectName(QStringLiteral("noteDoneButton"));
    done->setText(QStringLiteral("Done"));
    done->setAutoRaise(true);
    done->setFixedWidth(kDoneWidth);
    done->setMinimumHeight(40);
    // Done only dismisses; the text is already in the controller.
    connect(done, &QToolButton::clicked, this, &ModalOverlay::dismiss);

    auto* title = new QLabel(QStringLiteral("Edit note"), panel());
    title->setObjectName(QStringLiteral("noteEditTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    title->setFont(titleFont);

    m_openLink->setObjectName(QStringLiteral("openLinkButton"));
    m_openLink->setText(QStringLiteral("Open link"));
    m_openLink->setIcon(openInNewIcon());
    m_openLink->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_openLink->setAutoRaise(true);
    m_openLink->setMinimumHeight(40);
    connect(m_openLink, &QToolButton::clicked, this, &FullScreenNoteEditor::openCurrentLink);

    // Equal side columns keep the title centred whatever the buttons' widths.
    auto* bar = new QWidget(panel());
    bar->setObjectName(QStringLiteral("noteEditBar"));
    bar->setFixedHeight(64);
    auto* barLayout = new QGridLayout(bar);
    barLayout->setContentsMargins(4, 0, 8, 0);
    barLayout->addWidget(done, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    barLayout->addWidget(title, 0, 1);
    barLayout->addWidget(m_openLink, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    // Stretches of 1:2:1 give both side columns the same width.
    barLayout->setColumnStretch(0, 1);
    barLayout->setColumnStretch(1, 2);
    barLayout->setColumnStretch(2, 1);

    m_field->setObjectName(QStringLiteral("noteField"));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit#noteField { border: 1px solid black; border-radius: 4px;"
                                          " padding: 4px; background: white; }"));
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(16);
    m_field->setFont(fieldFont);
    m_field->setContextMenuPolicy(Qt::CustomContextMenu);
    new LinkHighlighter(m_field->document());
    m_field->setPlainText(m_original);
    // The note as the field gives it back, which can differ from m_original (a CR LF note, for
    // instance). Later edits are compared against this text, not against m_original.
    m_shownOriginal = documentText(m_field->document());
    // A non-empty note opens with the caret after its last character.
    if (!m_original.isEmpty())
        m_field->moveCursor(QTextCursor::End);

    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(kBodyPadding, kBodyPadding, kBodyPadding, kBodyPadding);
    body->addWidget(m_field);
    layout->addLayout(body, 1);

    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        const QString shown = documentText(m_field->document());
        if (m_controller)
            m_controller->setText(shown == m_shownOriginal ? m_original : shown);
        onTextOrCursorChanged();
    });
    connect(m_field, &QPlainTextEdit::cursorPositionChanged, this, &FullScreenNoteEditor::onTextOrCursorChanged);
    connect(m_field, &QPlainTextEdit::selectionChanged, this, &FullScreenNoteEditor::onTextOrCursorChanged);
    connect(m_field, &QWidget::customContextMenuRequested, this, &FullScreenNoteEditor::showContextMenu);
    // The form that owns the note went away: nothing is left to edit.
    connect(controller, &QObject::destroyed, this, &ModalOverlay::dismiss);
    // The page stops listening once it closes.
    connect(this, &ModalOverlay::closed, this, [this] { m_field->disconnect(this); });

    // Hidden at first; the call below shows it if the caret already sits in a link.
    m_openLink->setVisible(false);
    onTextOrCursorChanged();
}

void FullScreenNoteEditor::onTextOrCursorChanged()
{
    const QTextCursor cursor = m_field->textCursor();
    const int s = cursor.selectionStart();
    const int e = cursor.selectionEnd();
    std::optional<QString> link;
    const QString text = documentText(m_field->document());
    if (s >= 0 && e >= 0) {
        // The link is the one holding the selection's start, and it counts only if the selection
        // ends within it. For a link spanning 10 to 25, selection 12–20 yields the link; selection
        // 12–30 yields none.
        const std::optional<LinkRange> range = linkAt(text, s);
        if (range && range->end >= e)
            link = range->textIn(text);
    }
    // The button is touched only when the link actually changes.
    if (link == m_currentLink)
        return;
    m_currentLink = link;
    m_openLink->setVisible(link.has_value());
}

void FullScreenNoteEditor::openCurrentLink()
{
    if (m_currentLink)
        openNoteLink(this, *m_currentLink);
}

void FullScreenNoteEditor::showContextMenu(const QPoint& pos)
{
    QMenu* menu = m_field->createStandardContextMenu(pos);
    menu->setObjectName(QStringLiteral("noteContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_currentLink) {
        // The first action is null when the menu is empty; inserting before null then appends.
        QAction* first = menu->actions().value(0);
        auto* open = new QAction(QStringLiteral("Open link"), menu);
        open->setObjectName(QStringLiteral("openLinkAction"));
        connect(open, &QAction::triggered, this, &FullScreenNoteEditor::openCurrentLink);
        menu->insertAction(first, open);
        menu->insertSeparator(first);
    }
    // The request position is in the viewport's coordinates, so it is mapped from the viewport.
    menu->popup(m_field->viewport()->mapToGlobal(pos));
}

void FullScreenNoteEditor::placePanel(const QSize& hostSize, qreal progress)
{
    // Slides up from the bottom and then covers the whole window.
    const int offset = int((1.0 - progress) * hostSize.height());
    panel()->setGeometry(0, offset, hostSize.width(), hostSize.height());
}

QWidget* FullScreenNoteEditor::initialFocus() const
{
    // The field takes focus when the page opens.
    return m_field;
}

FullScreenNoteEditor* showFullScreenNoteEditor(LinkTextEditingController* controller)
{
    Navigator* navigator = AppKeys::navigator();
    // No page without a navigator or a controller.
    if (!navigator || !controller)
        return nullptr;
    auto* page = new FullScreenNoteEditor(navigator->host(), controller);
    navigator->track(page);
    // The page deletes itself once it has finished hiding after a close.
    QObject::connect(page, &ModalOverlay::hiddenAfterClose, page, &QObject::deleteLater);
    page->openOverlay();
    return page;
}
