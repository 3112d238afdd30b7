/*
 * Shows a note as read-only rich text with tappable links and wraps it in the form's "Note" box.
 * NotePreviewView builds its document from noteSegments and marks each link as an anchor whose
 * href is its index in m_links. A click maps back to its link through linkIndexAt and opens it;
 * any other tap, and Enter, Return or Space, emits tapped. TaskShowNote feeds each controller
 * change into the preview and opens the full-screen editor on a tap. When the editor closes with
 * different text, it emits changed.
 */
#include "widgets/note_preview.h"

#include "domain/note_links.h"
#include "widgets/kit/app_theme.h"
#include "widgets/note_edit_page.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

namespace {

// The placeholder drawn while the preview text is empty.
const QString kHint = QStringLiteral("Tap to add note\u2026");

} // namespace

NotePreviewView::NotePreviewView(QWidget* parent)
    : QWidget(parent)
    , m_document(new QTextDocument(this))
{
    setObjectName(QStringLiteral("notePreview"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    m_document->setDefaultFont(f);
    // A zero margin starts the text at the top-left corner, where the hint is drawn.
    m_document->setDocumentMargin(0);
}

void NotePreviewView::setNote(const QString& note)
{
    // The document and the link list are rebuilt from scratch on every call.
    m_shown = buildNotePreview(note);
    m_links.clear();
    m_document->clear();
    // Built piece by piece: the note is never parsed as markup, and its white space is kept.
    QTextCursor cursor(m_document);
    QTextCharFormat plain;
    // The plain text's colour is taken from the palette when the document is built.
    plain.setForeground(palette().color(QPalette::WindowText));
    for (const NoteSegment& segment : noteSegments(m_shown, note)) {
        if (!segment.isLink) {
            cursor.insertText(segment.text, plain);
            continue;
        }
        QTextCharFormat link;
        link.setForeground(QColor(AppColors::primary));
        link.setFontUnderline(true);
        link.setAnchor(true);
        // The href is the link's index as text: the first link gets "0" and the second "1".
        // linkIndexAt turns it straight back into an index into m_links.
        link.setAnchorHref(QString::number(m_links.size()));
        cursor.insertText(segment.text, link);
        m_links.append(segment.text);
    }
    // Wraps at the widget's width, so the layout matches what paintEvent draws.
    m_document->setTextWidth(width());
    updateGeometry();
    update();
}

int NotePreviewView::heightForWidth(int width) const
{
    // An empty note is one line high, the hint's line.
    if (m_shown.isEmpty())
        return fontMetrics().height();
    // When the document is already wrapped at this width its size is reused. Otherwise a clone is
    // measured, so the layout being shown is left as it is.
    if (qFuzzyCompare(m_document->textWidth(), qreal(width)))
        return qCeil(m_document->size().height());
    const std::unique_ptr<QTextDocument> copy(m_document->clone());
    copy->setTextWidth(width);
    return qCeil(copy->size().height());
}

QSize NotePreviewView::sizeHint() const
{
    // At least 200 wide before the widget has a width of its own.
    const int w = qMax(width(), 200);
    return {w, heightForWidth(w)};
}

QSize NotePreviewView::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void NotePreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The text is wrapped again at each new width.
    m_document->setTextWidth(width());
}

void NotePreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_shown.isEmpty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, kHint);
        return;
    }
    m_document->drawContents(&painter);
}

int NotePreviewView::linkIndexAt(const QPointF& pos) const
{
    const QString href = m_document->documentLayout()->anchorAt(pos);
    bool ok = false;
    const int index = href.toInt(&ok);
    // A point off every link gives an empty href, toInt then fails, and the result is -1. The
    // index is also bounds-checked.
    return ok && index >= 0 && index < m_links.size() ? index : -1;
}

void NotePreviewView::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(linkIndexAt(event->position()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void NotePreviewView::mousePressEvent(QMouseEvent* event)
{
    // Presses other than left go to QWidget unchanged.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_pressedLink = linkIndexAt(event->position());
    // Accepting the press sends the matching release to this widget.
    event->accept();
}

void NotePreviewView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a left press of this widget goes to QWidget.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    event->accept();
    const int link = linkIndexAt(event->position());
    // A press on a link that is released elsewhere opens nothing.
    if (link != m_pressedLink)
        return;
    // For example, press and release on link 1 opens it; press and release on plain text inside
    // the widget emits tapped; a release outside the widget does nothing.
    if (link >= 0)
        openNoteLink(this, m_links.at(link));
    else if (rect().contains(event->position().toPoint()))
        emit tapped();
}

void NotePreviewView::keyPressEvent(QKeyEvent* event)
{
    // The keyboard counterpart of a tap.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit tapped();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

TaskShowNote::TaskShowNote(LinkTextEditingController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_preview(new NotePreviewView)
{
    setObjectName(QStringLiteral("taskShowNote"));
    auto* label = new QLabel(QStringLiteral("Note"), this);
    QFont bold = label->font();
    bold.setPixelSize(16);
    bold.setBold(true);
    label->setFont(bold);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("noteBox"));
    box->setStyleSheet(QStringLiteral("QFrame#noteBox { border: 1px solid %1; border-radius: 4px; }")
                           .arg(QColor(AppColors::outlineVariant).name()));
    box->setCursor(Qt::PointingHandCursor);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 8, 12, 8);
    boxLayout->addWidget(m_preview);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette p = divider->palette();
    p.setColor(QPalette::WindowText, QColor(AppColors::outlineVariant));
    divider->setPalette(p);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label);
    layout->addSpacing(8);
    layout->addWidget(box);
    layout->addSpacing(8);
    layout->addWidget(divider);

    // The padding around the preview is part of the tappable box.
    box->installEventFilter(this);
    connect(m_preview, &NotePreviewView::tapped, this, &TaskShowNote::openFullScreenEditor);
    if (controller)
        connect(controller, &LinkTextEditingController::textChanged, this, &TaskShowNote::refresh);
    refresh();
}

bool TaskShowNote::eventFilter(QObject* watched, QEvent* event)
{
    // The box is recognised by its object name, not by its pointer.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && watched->objectName() == QLatin1String("noteBox")) {
        openFullScreenEditor();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TaskShowNote::refresh()
{
    // Without a controller the preview is empty and shows the hint.
    m_preview->setNote(m_controller ? m_controller->text() : QString());
}

void TaskShowNote::openFullScreenEditor()
{
    if (!m_controller)
        return;
    // The text at opening, which is compared with the text at closing.
    const QString remembered = m_controller->text();
    FullScreenNoteEditor* page = showFullScreenNoteEditor(m_controller);
    if (!page)
        return;
    // changed fires only when the text differs at close. An edit undone back to the start emits
    // nothing.
    connect(page, &ModalOverlay::closed, this, [this, remembered] {
        if (m_controller && m_controller->text() != remembered)
            emit changed(m_controller->text());
    });
}
