/*
 * Gives list rows their look and their counts: icon helpers map a list kind to a bundled image,
 * ListCountsFollower watches item counts for a set of lists, ElidedLabel draws one line cut with
 * an ellipsis, and ListLabelRow puts an icon and label into a tap row that paints its own
 * selection, hover and focus. setList and setCounts feed a row, whose label shows the title with
 * counts, or the title alone while counts is empty. The follower starts its watch only after the
 * first frame, emits countsChanged when the watch changes or fails, and gives empty counts until
 * rows are in without error.
 */
#include "widgets/list_labels.h"

#include "database/app_database.h"
#include "services/work/off_thread_runner.h"
#include "widgets/app_messages.h"
#include "widgets/kit/app_style.h"
#include "widgets/kit/app_theme.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kIconSize = 24;

} // namespace

QString listIconPath(const ListKind& type)
{
    if (type == ListKind::Todo)
        return QStringLiteral(":/assets/icon/list-icon-todo.png");
    if (type == ListKind::Bucket)
        return QStringLiteral(":/assets/icon/list-icon-bucket.png");
    if (type == ListKind::Memo)
        return QStringLiteral(":/assets/icon/list-icon-memo.png");
    // Any other kind gets the default icon.
    return QStringLiteral(":/assets/icon/list-icon-default.png");
}

QPixmap listIconPixmap(const ListKind& type)
{
    // Through QIcon, so that a high-density screen gets the sharper rendering of the 64-pixel image.
    return QIcon(listIconPath(type)).pixmap(QSize(kIconSize, kIconSize));
}

QLabel* makeListIconLabel(const ListKind& type, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("listIcon"));
    label->setFixedSize(kIconSize, kIconSize);
    label->setPixmap(listIconPixmap(type));
    // Scaled contents fit the pixmap to the fixed 24-pixel label.
    label->setScaledContents(true);
    return label;
}

ListCountsFollower::ListCountsFollower(AppDatabase* database, QObject* parent)
    : QObject(parent)
    , m_database(database)
{
}

ListCountsFollower::~ListCountsFollower() = default;

void ListCountsFollower::setListIds(const QStringList& ids)
{
    // The same ids while a watch runs or a frame wait is pending need nothing. Otherwise the old
    // watch goes at once, so counts gives nothing until the new one has rows.
    if ((m_watch || m_waitingForFrame) && ids == m_ids)
        return;
    m_ids = ids;
    m_watch.reset();
    // A pending frame wait will start the watch with the updated m_ids, so no second callback is
    // queued.
    if (!m_database || m_waitingForFrame)
        return;
    // Counting reads every list's items: the first frame shows the list without waiting for it.
    m_waitingForFrame = true;
    // The QPointer skips the start if the follower was deleted before the frame.
    PostFrameCallbacks::afterFirstFrame([follower = QPointer<ListCountsFollower>(this)] {
        if (follower) {
            follower->m_waitingForFrame = false;
            follower->startWatch();
        }
    });
}

void ListCountsFollower::startWatch()
{
    if (!m_database)
        return;
    // The first read of a large store's items takes long: it runs off the window's thread.
    m_watch = watchListCounts(*m_database, m_ids, backgroundRunner());
    connect(m_watch.get(), &WatchBase::changed, this, &ListCountsFollower::countsChanged);
    // Failure emits the same signal, so labels read counts again and fall back to titles while the
    // error stands.
    connect(m_watch.get(), &WatchBase::failed, this, &ListCountsFollower::countsChanged);
}

std::optional<ListCounts> ListCountsFollower::counts(const QString& listId) const
{
    // Without a database every list gets a default ListCounts rather than none.
    if (!m_database)
        return ListCounts();
    // Until the counts arrive (the first, and again after a write the store could not name row by row) a
    // label shows its title alone, not counts that look real or are no longer true.
    if (!m_watch || !m_watch->hasRows() || !m_watch->errorMessage().isEmpty())
        return std::nullopt;
    return m_watch->rows().value(listId);
}

ElidedLabel::ElidedLabel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("listLabel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const
{
    // The full text's width, so a layout with room shows it uncut; narrower widths are elided when
    // painted.
    return {fontMetrics().horizontalAdvance(m_text) + 2, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Two letters and an ellipsis wide, so a squeezed label still shows the start of its text.
    return {fontMetrics().horizontalAdvance(QStringLiteral("Mm\u2026")), fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Elided to the current width on each paint, so a resize needs no extra call.
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, shown);
}

ListLabelRow::ListLabelRow(QWidget* parent)
    : TapRow(parent)
    , m_layout(new QHBoxLayout(this))
    , m_icon(makeListIconLabel(ListKind(), this))
    , m_label(new ElidedLabel(this))
{
    setObjectName(QStringLiteral("listRow"));
    setFixedHeight(kHeight);
    m_layout->setContentsMargins(12, 0, 8, 0);
    m_layout->setSpacing(12);
    m_layout->addWidget(m_icon);
    m_layout->addWidget(m_label, 1);
}

void ListLabelRow::setList(const TaskList& list)
{
    // Compared with the previous m_list before it is replaced: the icon is reloaded only when the
    // kind changes or none is set.
    if (m_list.type != list.type || m_icon->pixmap().isNull())
        m_icon->setPixmap(listIconPixmap(list.type));
    m_list = list;
    updateText();
}

void ListLabelRow::setCounts(const std::optional<ListCounts>& counts)
{
    m_counts = counts;
    updateText();
}

QString ListLabelRow::labelText() const
{
    return m_label->text();
}

void ListLabelRow::updateText()
{
    m_label->setText(m_counts ? listLabel(m_list.title, *m_counts) : m_list.title);
    // The tooltip carries the full text, which the label may elide.
    setToolTip(m_label->text());
}

void ListLabelRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void ListLabelRow::addLeading(QWidget* widget)
{
    // The counter is the insert position, so leading widgets go before the icon in the order
    // added; trailing ones go after the label.
    m_layout->insertWidget(m_leadingCount++, widget);
}

void ListLabelRow::addTrailing(QWidget* widget)
{
    m_layout->addWidget(widget);
}

void ListLabelRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ground;
    // Selection wins over hover and press; with neither, the colour stays invalid and no ground is
    // painted.
    if (m_selected)
        ground = QColor(AppColors::secondaryContainer);
    else if (isHovered() || isPressed())
        ground = QColor(AppColors::surfaceContainerHigh);
    if (ground.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 12, 12);
    }
    // The focus ring uses the same inset rectangle and radius as the ground.
    if (hasFocus())
        drawFocusRing(&painter, QRectF(rect()).adjusted(4, 2, -4, -2), 12);
}
