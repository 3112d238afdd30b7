#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class LinkTextEditingController;
class QTextDocument;

// The short, read-only preview of a note: its first lines with the note's links drawn as links. A click
// on a link opens it; a click anywhere else (or Enter, Space) emits tapped. An empty note shows the hint
// "Tap to add note…". The note text is never read as markup.
class NotePreviewView : public QWidget {
    Q_OBJECT
public:
    explicit NotePreviewView(QWidget* parent = nullptr);

    // Shows the preview of note.
    void setNote(const QString& note);
    QString shownText() const { return m_shown; }
    // The links drawn as links, in order.
    QStringList links() const { return m_links; }
    // Drawn at the widget's top left.
    const QTextDocument* document() const { return m_document; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The link under pos, or -1.
    int linkIndexAt(const QPointF& pos) const;

    QTextDocument* m_document;
    QString m_shown;
    QStringList m_links;
    int m_pressedLink = -1;
    bool m_pressed = false;
};

// The form's "Note" block: the label, the preview in a bordered box and a divider. A tap on the box
// (not on a link) opens the note page on the controller; when the page closes with another text,
// changed carries it.
class TaskShowNote : public QWidget {
    Q_OBJECT
public:
    explicit TaskShowNote(LinkTextEditingController* controller, QWidget* parent = nullptr);

    NotePreviewView* preview() const { return m_preview; }

signals:
    void changed(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void openFullScreenEditor();

    QPointer<LinkTextEditingController> m_controller;
    NotePreviewView* m_preview;
};
