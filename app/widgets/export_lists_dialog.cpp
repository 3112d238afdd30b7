/*
 * Builds the list-picking dialog and keeps its check boxes in step with an ExportListChoice that
 * holds the ticked ids. Each tap, on the select-all box or on a list's box, updates m_choice
 * first. showChoice then rewrites every box and the accept button's enabled state from it, so the
 * widgets only show the model. m_ids holds the ids in request order and matches m_boxes by index.
 */
#include "widgets/export_lists_dialog.h"

#include "widgets/kit/app_theme.h"
#include "widgets/kit/bounded_scroll_area.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The scroll area is given heights of 8 rows (320 px) and 2 rows (80 px) at this row height.
constexpr int kRowHeight = 40;
constexpr int kMaxRowsShown = 8;

QStringList idsOf(const ListsPromptRequest& request)
{
    QStringList ids;
    for (const auto& [id, title] : request.lists)
        ids << id;
    return ids;
}

// A three-state box whose tap goes where the choice says, not through Qt's partial, checked, unchecked
// cycle.
class SelectAllBox : public QCheckBox {
public:
    SelectAllBox(const QString& text, std::function<void()> onTap)
        : QCheckBox(text)
        , m_onTap(std::move(onTap))
    {
        setTristate(true);
    }

protected:
    // Qt calls nextCheckState when the box is clicked. Here it lets the choice's tapAll decide,
    // and showChoice then sets whatever state results.
    void nextCheckState() override { m_onTap(); }

private:
    std::function<void()> m_onTap;
};

} // namespace

ExportListsDialog::ExportListsDialog(const ListsPromptRequest& request, QWidget* parent)
    : AppDialog(request.title, parent)
    , m_choice(idsOf(request))
    , m_ids(idsOf(request))
{
    setObjectName(QStringLiteral("exportListsDialog"));
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_all = new SelectAllBox(QStringLiteral("Select all / none"), [this] {
        m_choice.tapAll();
        showChoice();
    });
    m_all->setObjectName(QStringLiteral("exportSelectAll"));
    QFont bold = m_all->font();
    bold.setBold(true);
    m_all->setFont(bold);
    m_all->setMinimumHeight(kRowHeight);
    layout->addWidget(m_all);

    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("exportListDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(AppColors::outlineVariant).name()));
    layout->addWidget(divider);

    for (std::size_t i = 0; i < request.lists.size(); ++i) {
        const QString id = request.lists[i].first;
        // A check box shows its text as it is, except '&', which is doubled to show.
        auto* box = new QCheckBox(QString(request.lists[i].second).replace(QLatin1Char('&'), QStringLiteral("&&")));
        box->setObjectName(QStringLiteral("exportListBox") + QString::number(i));
        box->setMinimumHeight(kRowHeight);
        // The id is captured by value, so each box updates only its own list.
        connect(box, &QCheckBox::toggled, this, [this, id](bool checked) {
            m_choice.setChosen(id, checked);
            showChoice();
        });
        layout->addWidget(box);
        m_boxes << box;
    }
    layout->addStretch();
    auto* area = new BoundedScrollArea(rows, kMaxRowsShown * kRowHeight, 2 * kRowHeight);
    area->setObjectName(QStringLiteral("exportListRows"));
    addBodyWidget(area);

    addButton(QStringLiteral("Cancel"), QDialog::Rejected, QStringLiteral("exportListsCancel"));
    m_accept = addButton(request.acceptLabel, QDialog::Accepted, QStringLiteral("exportListsAccept"), true);
    // The first sync sets the boxes, the three-state box and the accept button from the choice
    // before the dialog shows.
    showChoice();
}

void ExportListsDialog::showChoice()
{
    // setCheckState does not go through nextCheckState, so setting the all box here does not start
    // another tap.
    switch (m_choice.allState()) {
    case ExportListChoice::AllState::checked:
        m_all->setCheckState(Qt::Checked);
        break;
    case ExportListChoice::AllState::unchecked:
        m_all->setCheckState(Qt::Unchecked);
        break;
    case ExportListChoice::AllState::mixed:
        m_all->setCheckState(Qt::PartiallyChecked);
        break;
    }
    for (int i = 0; i < m_boxes.size(); ++i) {
        // The blocker stops setChecked from emitting toggled, which would call setChosen and
        // showChoice again while this loop is running.
        const QSignalBlocker blocker(m_boxes[i]);
        m_boxes[i]->setChecked(m_choice.isChosen(m_ids[i]));
    }
    // The accept button follows canAccept on every change, so it can never be pressed with nothing
    // it would take.
    m_accept->setEnabled(m_choice.canAccept());
}
