#include "widgets/kit/page_column.h"

#include <QHBoxLayout>
#include <QWidget>

QWidget* centredPageColumn(QWidget* column)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    column->setMaximumWidth(kPageColumnMaxWidth);
    // The column takes the width first; the two spacers share what is left beyond its cap.
    layout->addStretch(0);
    layout->addWidget(column, 1);
    layout->addStretch(0);
    return holder;
}
