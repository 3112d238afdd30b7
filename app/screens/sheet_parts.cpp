/*
 * Draws a sheet's drag handle, sizes the scrolling content below its button row, wires an editor
 * sheet's dismissal and first focus, and asks prompt questions whose answers are dropped once
 * their owner is destroyed. The scroll area's height hint is its content's hint plus the reserved
 * room, capped by sheetContentHeightLimit of the window's height. The event filter installed in
 * setContent makes it ask its layout again whenever the content's layout changes.
 * askUnsavedChanges builds a three-button request and passes it to askThen, which runs the prompt
 * as a detached coroutine.
 */
#include "screens/sheet_parts.h"

#include "domain/detached_task.h"
#include "presentation/editor_form_rules.h"
#include "services/seams/prompter.h"
#include "widgets/kit/bottom_sheet.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

constexpr QRgb kHandleGrey = 0xFFBDBDBD;

} // namespace

SheetDragHandle::SheetDragHandle(QWidget* parent)
    : QWidget(parent)
{
    // The 5-pixel bar is drawn at y = 4, so 4 + 5 + 4 = 13 leaves equal space above and below it.
    setFixedHeight(13);
}

void SheetDragHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kHandleGrey));
    // Centred horizontally: in a 100-wide handle x = (100 - 36) / 2 = 32. A radius of 2.5, half
    // the height, makes both ends fully round.
    p.drawRoundedRect(QRectF((width() - 36) / 2.0, 4, 36, 5), 2.5, 2.5);
}

SheetContentScrollArea::SheetContentScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With neither the viewport nor the content filling its background, the sheet's own background
    // shows through.
    viewport()->setAutoFillBackground(false);
}

void SheetContentScrollArea::setContent(QWidget* content)
{
    content->setAutoFillBackground(false);
    setWidget(content);
    // Without this filter, eventFilter would never see the content's LayoutRequest, and the sheet
    // would keep its first height.
    content->installEventFilter(this);
}

void SheetContentScrollArea::setReservedHeight(int height)
{
    // An unchanged height returns early, so no layout pass is triggered.
    if (height == m_reserved)
        return;
    m_reserved = height;
    updateGeometry();
}

QSize SheetContentScrollArea::sizeHint() const
{
    const QWidget* content = widget();
    // Example: content wanting 400 plus 50 reserved asks for 450, which is then capped by the
    // window-based limit.
    const int wanted = (content ? content->sizeHint().height() : 0) + m_reserved;
    const int windowHeight = window() ? window()->height() : 600;
    return {content ? content->sizeHint().width() : 0, qMin(wanted, sheetContentHeightLimit(windowHeight))};
}

QSize SheetContentScrollArea::minimumSizeHint() const
{
    // The sheet may shrink to 120 and scroll: a hint of 450 gives a minimum of 120, a hint of 80
    // gives 80.
    return {0, qMin(sizeHint().height(), 120)};
}

bool SheetContentScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The content's height decides the sheet's: let it ask again when the content changes.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void startEditorSheet(QWidget* content, std::function<void()> close, std::function<void()> focus)
{
    // Close is wired only when the content is already inside a BottomSheet.
    if (BottomSheet* sheet = BottomSheet::containing(content))
        sheet->setDismissHandler(content, std::move(close));
    QPointer<QWidget> shown(content);
    // Focus is deferred to the event loop so that it runs after the show. It is skipped if the
    // content was deleted or hidden by then.
    QTimer::singleShot(0, content, [shown, focus = std::move(focus)] {
        if (shown && shown->isVisible())
            focus();
    });
}

void askUnsavedChanges(QObject* owner, std::function<void(UnsavedChoice)> answered)
{
    const QuestionText q = unsavedChangesQuestion();
    PromptRequest request;
    request.title = q.title;
    request.text = q.text;
    request.buttons = {{.label = QStringLiteral("Cancel"), .result = int(UnsavedChoice::cancel)},
                       {.label = QStringLiteral("Don't save"), .result = int(UnsavedChoice::dontSave)},
                       {.label = QStringLiteral("Save"), .result = int(UnsavedChoice::save)}};
    request.dismissResult = int(UnsavedChoice::cancel);
    askThen(owner, std::move(request),
            [answered = std::move(answered)](int answer) { answered(UnsavedChoice(answer)); });
}

void askThen(QObject* owner, PromptRequest request, std::function<void(int answer)> answered)
{
    // Arguments are coroutine parameters, not captures, so they live in the coroutine frame after
    // this temporary lambda is gone.
    runDetached([](QPointer<QObject> alive, PromptRequest r, std::function<void(int)> then) -> QCoro::Task<void> {
        int answer = r.dismissResult;
        try {
            answer = co_await Prompter::instance().ask(r);
        } catch (const std::exception&) {
            answer = r.dismissResult;
        }
        // The answer is dropped when the owner was destroyed while the question was open.
        if (alive)
            then(answer);
    }(QPointer<QObject>(owner), std::move(request), std::move(answered)));
}
