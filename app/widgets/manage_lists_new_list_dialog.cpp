#include "widgets/manage_lists_new_list_dialog.h"

#include "services/editing/list_operations.h"
#include "widgets/app_messages.h"
#include "widgets/kit/app_style.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/tab_order.h"
#include "widgets/list_labels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTileRadius = 8;

// Pairs a type with the sentence its tile shows.
struct TypeChoice {
    ListKind::Value type;
    QString text;
};

// The order here is the order of the tiles in the column and on the Tab path.
QList<TypeChoice> typeChoices()
{
    return {
        {ListKind::Todo,
         QStringLiteral("A \"to do\" list contains tasks you plan to complete and timed appointments.")},
        {ListKind::Bucket,
         QStringLiteral("A \"bucket\" list is for unscheduled aspirational goals \u2013 books to read, "
                        "places to visit.")},
        {ListKind::Memo,
         QStringLiteral("A \"memo\" is for simple memory-jogging 1-liners: keypad numbers, names, vehicle "
                        "reg, etc.")},
    };
}

} // namespace

ListTypeTile::ListTypeTile(const ListKind& type, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_type(type)
{
    // The name carries the type's text, so each of the three tiles can be found on its own.
    setObjectName(QStringLiteral("listTypeTile_") + type.text());
    // Strong focus puts the tile on the Tab path, which is what lets Space choose it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("listTypeTileText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    layout->addWidget(makeListIconLabel(type, this), 0, Qt::AlignTop);
    layout->addWidget(label, 1);
}

void ListTypeTile::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ListTypeTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rect is inset by half the pen width because the stroke is centred on the path. With
    // width 2 the inset is 1 on each side, so the border stays inside the widget instead of being
    // clipped.
    const qreal pen = m_selected ? 2.0 : 1.0;
    const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter.setPen(QPen(QColor(m_selected ? AppColors::choiceBorder : AppColors::outlineVariant), pen));
    painter.setBrush(m_selected ? QColor(AppColors::choiceGround) : QColor(Qt::transparent));
    painter.drawRoundedRect(r, kTileRadius, kTileRadius);
    // The kit's ring, over the tile's own border.
    if (hasFocus())
        drawFocusRing(&painter, rect(), kTileRadius);
}

void ListTypeTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the tile and released outside it chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void ListTypeTile::keyPressEvent(QKeyEvent* event)
{
    // Only Space chooses; every other key goes on to QWidget, so Tab still moves focus.
    if (event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

NewListDialog::NewListDialog(ListOperations* lists, QWidget* parent)
    : TextInputDialog(QStringLiteral("New List"), QString(), QStringLiteral("List title"), QStringLiteral("Add list"),
                      QString(), parent)
    , m_lists(lists)
{
    setObjectName(QStringLiteral("newListDialog"));
    field()->setObjectName(QStringLiteral("newListTitleField"));
    acceptButton()->setObjectName(QStringLiteral("newListAddButton"));
    // The predicate gates the accept button. done() tests it again, so an accept request with an
    // unacceptable title writes nothing.
    setAcceptPredicate(&canAddList);

    auto* tiles = new QWidget(this);
    auto* column = new QVBoxLayout(tiles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const TypeChoice& choice : typeChoices()) {
        auto* tile = new ListTypeTile(choice.type, choice.text, tiles);
        // The tile pointer stays valid for the connection, since the tile is a grandchild of the
        // dialog.
        connect(tile, &ListTypeTile::clicked, this, [this, tile] { selectType(tile->type()); });
        column->addWidget(tile);
        m_tiles.append(tile);
    }
    addBodyWidget(tiles);
    selectType(m_type);
    // Room for the tiles' sentences, and still a margin round it in a window 420 wide.
    setMinimumWidth(360);
    // As the dialog reads: the title, its type, then the button that adds it.
    QList<QWidget*> stops{field()};
    for (ListTypeTile* tile : m_tiles)
        stops << tile;
    stops << acceptButton();
    chainTabOrder(stops);
    // Typing can begin at once in the title field.
    field()->setFocus();
}

void NewListDialog::selectType(const ListKind& type)
{
    m_type = type;
    for (ListTypeTile* tile : m_tiles)
        tile->setSelected(tile->type() == type);
}

void NewListDialog::done(int result)
{
    // Rejection or dismissal goes straight to the base dialog, with no write.
    if (result != QDialog::Accepted) {
        TextInputDialog::done(result);
        return;
    }
    // An accept with an unacceptable title does nothing, and the dialog stays open.
    if (canAddList(text()))
        submit();
}

void NewListDialog::submit()
{
    // Once the list operations object has been destroyed, the QPointer is null; accepting then
    // does nothing and the dialog stays open.
    if (!m_lists)
        return;
    try {
        // The id is stored before closing, so addedId() is ready for whoever waits on the dialog.
        // A throw from addList skips the close.
        m_addedId = m_lists->addList(text(), m_type);
        TextInputDialog::done(QDialog::Accepted);
    } catch (const std::exception& e) {
        // The dialog stays, with the title as typed.
        showAppSnackBar(QStringLiteral("Could not add the list: %1").arg(QString::fromUtf8(e.what())), true);
    }
}
