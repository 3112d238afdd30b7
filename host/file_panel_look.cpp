/*
 * Adjusts Qt's non-native file dialog by finding its inner widgets by object name; any lookup that
 * finds nothing is skipped. dressFilePanel sets the window title, puts a plain-text title label in
 * a new top row of the dialog's grid, and makes the name column take the free width while the
 * others fit their contents. fitFilePanelColumns is given each width the panel will take. Below
 * 620 it hides the places, the Type and Date columns, the "Look in" label and the view buttons;
 * otherwise it sizes the splitter.
 */
#include "file_panel_look.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTreeView>

namespace {

// Below this width the places and two columns go.
constexpr int kNarrowWidth = 620;
// The splitter share of the places; the files get the rest, so a width of 880 gives {170, 710}.
constexpr int kPlacesWidth = 170;
constexpr int kTitlePixelSize = 22;

// Column indices of the dialog's file model, used by both the header and the tree view.
enum Column { Name = 0, Size = 1, Type = 2, Date = 3 };

// The title above everything else the panel's grid holds: each item moves one row down.
void addTitle(QFileDialog* panel, const QString& title)
{
    auto* label = new QLabel(title, panel);
    label->setObjectName(QStringLiteral("filePanelTitle"));
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(kTitlePixelSize);
    label->setFont(font);
    label->setContentsMargins(0, 4, 0, 4);
    // Only a grid can be shifted down a row; with any other layout the label stays a hidden child.
    auto* grid = qobject_cast<QGridLayout*>(panel->layout());
    if (!grid) {
        label->hide();
        return;
    }
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    QList<int> stretches;
    // The stretches are saved first so they can be set again one row lower after the items move.
    for (int row = 0; row < grid->rowCount(); ++row)
        stretches << grid->rowStretch(row);
    // Items are taken from the last index, since takeAt renumbers the items after it and
    // getItemPosition must read the same index.
    while (grid->count() > 0) {
        Placed p{};
        grid->getItemPosition(grid->count() - 1, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(grid->count() - 1);
        placed << p;
    }
    // A column span of -1 reaches the grid's right edge, so the title spans every column.
    grid->addWidget(label, 0, 0, 1, -1);
    for (const Placed& p : std::as_const(placed))
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
    // The title row gets no stretch; a stretch that was on row 2 is set on row 3.
    grid->setRowStretch(0, 0);
    for (int row = 0; row < stretches.size(); ++row)
        grid->setRowStretch(row + 1, stretches[row]);
}

} // namespace

QSize filePanelPreferredSize()
{
    return {880, 580};
}

void dressFilePanel(QFileDialog* panel, const QString& title)
{
    panel->setWindowTitle(title);
    // With an empty title only the window title is set and the grid is left unchanged.
    if (!title.isEmpty())
        addTitle(panel, title);
    if (auto* files = panel->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        // With the last section not stretching, Name alone takes the width the fitted columns
        // leave over.
        header->setSectionResizeMode(Name, QHeaderView::Stretch);
        for (int column : {Size, Type, Date})
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

void fitFilePanelColumns(QFileDialog* panel, int width)
{
    // A width of 619 is narrow and a width of 620 is not.
    const bool narrow = width < kNarrowWidth;
    if (QWidget* places = panel->findChild<QWidget*>(QStringLiteral("sidebar")))
        places->setVisible(!narrow);
    // The places as wide as a folder's name needs, the files the rest.
    if (auto* splitter = panel->findChild<QSplitter*>(QStringLiteral("splitter")); splitter && !narrow)
        splitter->setSizes({kPlacesWidth, width - kPlacesWidth});
    if (auto* files = panel->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // Name and Size stay visible at any width.
        files->setColumnHidden(Type, narrow);
        files->setColumnHidden(Date, narrow);
    }
    // The folder's path gets the room of its label and of the view buttons: cut short, it read "/t...ds".
    for (const char* name : {"lookInLabel", "listModeButton", "detailModeButton"}) {
        if (QWidget* widget = panel->findChild<QWidget*>(QLatin1String(name)))
            widget->setVisible(!narrow);
    }
}
