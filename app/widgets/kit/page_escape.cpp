#include "widgets/kit/page_escape.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace {

class PageEscape : public QObject {
public:
    PageEscape(QWidget* page, std::function<void()> leave)
        : QObject(page)
        , m_page(page)
        , m_leave(std::move(leave))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_page)
            return false;
        if (event->type() == QEvent::Show) {
            // Once the page stack has handed the keyboard on (to the page's first stop, as a rule).
            QTimer::singleShot(0, this, &PageEscape::takeKeyboard);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        m_leave();
        return true;
    }

private:
    // Only where nothing visible has it: a sheet or a drawer over the page keeps it.
    void takeKeyboard()
    {
        const QWidget* focus = QApplication::focusWidget();
        if (m_page->isVisible() && (!focus || !focus->isVisible()) && !QApplication::activePopupWidget())
            m_page->setFocus(Qt::OtherFocusReason);
    }

    QWidget* m_page;
    std::function<void()> m_leave;
};

} // namespace

void leavePageOnEscape(QWidget* page, std::function<void()> leave)
{
    new PageEscape(page, std::move(leave));
}
