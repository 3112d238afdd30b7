/*
 * Lays a page's top bar out in one horizontal layout: a start spacing or leading widget, the
 * stretching title, and a nested layout of action widgets. FittedTitle paints its text shrunk down
 * to half its font size at most and then elided. Selection mode changes both the painted
 * background and the palette's WindowText, which the title reads when it paints. setLeading and
 * setActions delete the widgets they replace.
 */
#include "widgets/kit/app_bar.h"

#include "widgets/kit/app_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

// Below this share of its font size a title is elided instead of shrunk further.
constexpr qreal kMinScale = 0.5;

} // namespace

// A one-line title that shrinks its font to fit its width, then elides.
class FittedTitle : public QWidget {
public:
    explicit FittedTitle(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("appBarTitle"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void setText(const QString& text)
    {
        m_text = text;
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }

    // The size hint is the text's natural width, but the minimum width is 0, so the layout can
    // squeeze the title and leave paintEvent to fit it.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont f = font();
        const int natural = QFontMetrics(f).horizontalAdvance(m_text);
        // For example, natural 400 at width 300 gives a scale of 0.75, so 22 px becomes 16. At
        // width 100 the scale of 0.25 is clamped to 0.5, giving 11 px, and the rest is elided.
        if (natural > width() && natural > 0) {
            const qreal scale = qMax(kMinScale, qreal(width()) / natural);
            // The font may be sized in pixels or in points, so the scale is applied to whichever
            // one is set.
            if (f.pixelSize() > 0)
                f.setPixelSize(qMax(1, int(f.pixelSize() * scale)));
            else
                f.setPointSizeF(f.pointSizeF() * scale);
        }
        painter.setFont(f);
        painter.setPen(palette().color(QPalette::WindowText));
        // Elision cuts only what is still too wide after shrinking.
        const QString shown = QFontMetrics(f).elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, shown);
    }

private:
    QString m_text;
};

AppBar::AppBar(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_actionsLayout(new QHBoxLayout)
    , m_title(new FittedTitle(this))
{
    setObjectName(QStringLiteral("appBar"));
    setFixedHeight(kHeight);
    m_layout->setContentsMargins(4, 0, 8, 0);
    m_layout->setSpacing(4);
    m_actionsLayout->setSpacing(0);
    // This 12-px spacing at index 0 is the title's start padding, which setLeading later resizes.
    m_layout->addSpacing(12);
    m_layout->addWidget(m_title, 1);
    m_layout->addLayout(m_actionsLayout);
    QFont f = font();
    f.setPixelSize(22);
    m_title->setFont(f);
}

void AppBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString AppBar::title() const
{
    return m_title->text();
}

void AppBar::setTitleFont(const QFont& font)
{
    m_title->setFont(font);
    m_title->updateGeometry();
}

void AppBar::setTitleWidget(QWidget* widget)
{
    m_title->hide();
    // The widget takes the title's slot with the same stretch, and the hidden title stays in the
    // layout.
    m_layout->insertWidget(m_layout->indexOf(m_title), widget, 1);
}

void AppBar::setLeading(QWidget* leading)
{
    delete m_leading;
    m_leading = leading;
    if (leading) {
        // The leading slot replaces the title's start padding.
        m_layout->insertWidget(0, leading);
        // Inserting at 0 moves the spacing to index 1, where it narrows to 4 px. With no leading
        // widget it is back at index 0 and returns to 12.
        m_layout->itemAt(1)->spacerItem()->changeSize(4, 0);
    } else {
        m_layout->itemAt(0)->spacerItem()->changeSize(12, 0);
    }
    m_layout->invalidate();
}

void AppBar::setActions(const QList<QWidget*>& actions)
{
    // The old actions are deleted before the new ones are added.
    qDeleteAll(m_actions);
    m_actions = actions;
    for (QWidget* w : actions)
        m_actionsLayout->addWidget(w);
}

void AppBar::setSelectionMode(bool selectionMode)
{
    m_selectionMode = selectionMode;
    QPalette p = palette();
    // The title inherits this palette, so its text colour switches along with the background
    // painted below.
    p.setColor(QPalette::WindowText, QColor(selectionMode ? AppColors::onPrimaryContainer : AppColors::onSurface));
    setPalette(p);
    update();
}

void AppBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(m_selectionMode ? AppColors::primaryContainer : AppColors::surface));
}

QToolButton* AppBar::iconButton(const QIcon& icon, const QString& toolTip, const QString& objectName)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    // Fixed 40-px buttons with 24-px icons keep every leading and action button the same size.
    button->setFixedSize(40, 40);
    return button;
}

QToolButton* AppBar::textButton(const QString& text, const QString& objectName)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumHeight(40);
    return button;
}
