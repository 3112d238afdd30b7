#pragma once

#include <QSize>

class QFileDialog;
class QString;

// How a file panel reads over the window. Frameless, it has no title bar: the title of its action
// stands at its top. Its files' columns are as wide as what they hold, the name taking the rest; in a
// narrow panel the places beside the files, the type and the date give their room to the name, and the
// "Look in" label and the view buttons theirs to the folder's path (fitFilePanelColumns).
void dressFilePanel(QFileDialog* panel, const QString& title);

// The columns and places for a panel about to be this wide.
void fitFilePanelColumns(QFileDialog* panel, int width);

// The size a panel asks for: room for a file's whole name, size, type and date beside the places.
QSize filePanelPreferredSize();
