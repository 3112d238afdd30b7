/*
 * Builds the content of the end drawer. A header in the title font sits over a frameless,
 * vertically scrolling list selector that does not highlight the current list. Picking a list in
 * the selector closes whichever drawer holds this widget. The size hint takes the wider of the
 * header and the panel, capped at kMaxWidth, and takes its height from the layout.
 */
#include "widgets/list_select_drawer.h"

#include "widgets/kit/drawer.h"
#include "widgets/list_select_panel.h"
#include "widgets/main_app_bar.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kHeaderFontSize = 24;

} // namespace

ListSelectDrawer::ListSelectDrawer(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_panel(nullptr)
{
    setObjectName(QStringLiteral("listSelectDrawer"));
    // The pick callback may run after this widget is gone, because the panel's pick awaits a
    // settings write first. A guarded pointer makes it do nothing then, and also when no drawer
    // contains the widget.
    QPointer<ListSelectDrawer> self(this);
    m_panel = new ListSelectPanel(state, false, [self] {
        if (Drawer* drawer = self ? Drawer::containing(self) : nullptr)
            drawer->dismiss();
    });

    QLabel* header =
        makeDrawerHeader(QStringLiteral("Select a list"), kHeaderFontSize, QStringLiteral("listSelectDrawerHeader"));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("listSelectDrawerScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_panel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    m_header = header;
    layout->addWidget(scroll, 1);
}

QSize ListSelectDrawer::sizeHint() const
{
    // As wide as the header or the widest row wants, at most kMaxWidth.
    const int width = qMax(m_header->sizeHint().width(), m_panel->sizeHint().width());
    return {qMin(width, kMaxWidth), QWidget::sizeHint().height()};
}
