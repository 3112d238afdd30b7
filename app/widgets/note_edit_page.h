#pragma once

#include "widgets/kit/modal_overlay.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QSyntaxHighlighter>

#include <optional>

class QPlainTextEdit;
class QTextDocument;
class QToolButton;

// The item's note while the editor is open: the text exactly as stored or typed (no-break spaces, CR LF
// and all). The note preview shows it and the note page edits it; the form reads it when it saves.
class LinkTextEditingController : public QObject {
    Q_OBJECT
public:
    explicit LinkTextEditingController(const QString& text = {}, QObject* parent = nullptr);

    QString text() const { return m_text; }
    // Emits textChanged when the text differs.
    void setText(const QString& text);

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};

// Draws the links of an edited note underlined in the theme's primary colour.
class LinkHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit LinkHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};

// The text of a plain-text document, line breaks as "\n", no-break spaces kept.
QString documentText(const QTextDocument* document);

// Opens a link of a note; when that fails and view is still shown, the snack bar "Couldn't open <link>".
void openNoteLink(QWidget* view, const QString& link);

// The full-screen page "Edit note", laid over the whole window above the editor sheet. Every edit goes
// straight into the controller; "Done" and Escape (the back action) close the page and keep the text.
// While the caret or the whole selection lies inside a link, "Open link" opens it. The page shows the
// note as Qt's text field holds it (CR LF as one line break); as long as the shown text is unchanged the
// controller keeps the note exactly as it was.
class FullScreenNoteEditor : public ModalOverlay {
    Q_OBJECT
public:
    FullScreenNoteEditor(QWidget* host, LinkTextEditingController* controller);

    QPlainTextEdit* field() const { return m_field; }
    // The text of the link in which the caret (or the whole selection) stands.
    std::optional<QString> currentLink() const { return m_currentLink; }
    void openCurrentLink();

protected:
    void placePanel(const QSize& hostSize, qreal progress) override;
    QWidget* initialFocus() const override;

private:
    void onTextOrCursorChanged();
    void showContextMenu(const QPoint& pos);

    QPointer<LinkTextEditingController> m_controller;
    QString m_original; // the note as the page opened it
    QString m_shownOriginal; // the same as the field shows it
    QPlainTextEdit* m_field;
    QToolButton* m_openLink;
    std::optional<QString> m_currentLink;
};

// Opens the note page over the app navigator's host. The caller connects to the page's closed signal.
// Null when there is no navigator.
FullScreenNoteEditor* showFullScreenNoteEditor(LinkTextEditingController* controller);
