/*
 * Builds the two shared page states: a busy bar centred between stretches in a holder, and a
 * wrapped, centred plain-text label with a 24-pixel margin; the caller owns what is returned.
 */
#include "widgets/kit/page_states.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

QWidget* makeProgressIndicator(const QString& objectName)
{
    auto* holder = new QWidget;
    holder->setObjectName(objectName);
    auto* layout = new QVBoxLayout(holder);
    auto* bar = new QProgressBar;
    // A 0..0 range makes QProgressBar indeterminate, so it shows the busy animation instead of a
    // fill level.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 6);
    layout->addStretch();
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch();
    return holder;
}

QLabel* makeCentredText(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMargin(24);
    return label;
}
