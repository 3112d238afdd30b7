#include "widgets/kit/hidden_layout.h"

#include <QLayout>
#include <QWidget>

void layOutHidden(QWidget* widget)
{
    if (!widget)
        return;
    // Each layout sizes the widgets it holds; theirs then follow at their new sizes.
    if (QLayout* layout = widget->layout())
        layout->activate();
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget && !childWidget->isWindow())
            layOutHidden(childWidget);
    }
}
