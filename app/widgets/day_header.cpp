/*
 * Paints the band above a day's items: red for today, grey otherwise, with the label in spaced
 * capitals, elided to fit, and an add button on the right. bind takes a header, shows the button
 * only when the header offers adding as of today's local date, and repaints; a click emits
 * addRequested with the header day's local date.
 */
#include "widgets/day_header.h"

#include "domain/local_time.h"
#include "widgets/card_content.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/task_card_painters.h"

#include <QApplication>
#include <QPainter>
#include <QToolButton>

namespace {

constexpr QRgb kBandGrey = 0xFFE0E0E0;
constexpr QRgb kNearBlack = 0xDD000000;
constexpr int kPaddingStart = 16;
constexpr int kAddSize = 28;

QFont labelFont()
{
    QFont font = cardFont(13, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    font.setCapitalization(QFont::AllUppercase);
    return font;
}

} // namespace

DayHeaderRow::DayHeaderRow(QWidget* parent)
    : QWidget(parent)
    , m_add(new QToolButton(this))
{
    setObjectName(QStringLiteral("dayHeader"));
    m_add->setObjectName(QStringLiteral("dayHeaderAdd"));
    m_add->setAutoRaise(true);
    m_add->setIcon(kitIcon(KitIcon::Add, QColor::fromRgba(kNearBlack)));
    m_add->setIconSize(QSize(20, 20));
    m_add->setToolTip(QStringLiteral("Add an item on this day"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFocusPolicy(Qt::NoFocus);
    connect(m_add, &QToolButton::clicked, this, [this] {
        // A header without a day emits nothing.
        if (m_header.day)
            emit addRequested(localDateOf(*m_header.day));
    });
}

void DayHeaderRow::bind(const DayHeader& header)
{
    m_header = header;
    m_add->setVisible(header.offersAdd(todayLocal()));
    update();
}

void DayHeaderRow::resizeEvent(QResizeEvent*)
{
    // The button is placed only on resize: vertically centred, 8 px from the right edge.
    m_add->setGeometry(width() - kAddSize - 8, (height() - kAddSize) / 2, kAddSize, kAddSize);
}

void DayHeaderRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(m_header.isToday() ? CardColors::red : kBandGrey));
    painter.setFont(labelFont());
    painter.setPen(QColor::fromRgba(kNearBlack));
    // The label stops 4 px short of the button when it shows, else keeps the same padding as on
    // the left.
    const int right = m_add->isVisible() ? m_add->x() - 4 : width() - kPaddingStart;
    const QRect text(kPaddingStart, 0, qMax(0, right - kPaddingStart), height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(painter.font()).elidedText(m_header.label, Qt::ElideRight, text.width()));
}
