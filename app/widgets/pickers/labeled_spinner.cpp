/*
 * A QLabel over a QComboBox whose model is a QStandardItemModel, with m_values holding the integer
 * behind each row. setEntries rebuilds both together, so row i always stands for m_values[i]. The
 * activated handler and value() map a row back through that list.
 */
#include "widgets/pickers/labeled_spinner.h"

#include "widgets/kit/app_theme.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

LabeledSpinner::LabeledSpinner(const QString& label, const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_combo(new QComboBox(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_combo->setObjectName(objectName);
    m_combo->setModel(new QStandardItemModel(m_combo));
    m_combo->setMaxVisibleItems(12);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addWidget(m_combo);
    // activated fires only on a user choice, not on setCurrentIndex, so setEntries never leads to
    // changed.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_values.size())
            emit changed(m_values.at(index));
    });
}

void LabeledSpinner::setEntries(const QList<int>& values, int value, const Formatter& formatter,
                                const ItemEnabled& isItemEnabled)
{
    auto* model = static_cast<QStandardItemModel*>(m_combo->model());
    const QSignalBlocker blocker(m_combo);
    m_values = values;
    model->clear();
    for (int v : values) {
        QString text = formatter ? formatter(v) : QString();
        if (text.isEmpty())
            text = QString::number(v);
        auto* item = new QStandardItem(text);
        if (isItemEnabled && !isItemEnabled(v)) {
            // Clearing both flags greys the row and keeps the user from choosing it, while
            // setCurrentIndex below can still make it current.
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            // Opaque: the popup draws a translucent disabled colour at full strength.
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        }
        model->appendRow(item);
    }
    // A value not among the entries gives index -1, leaving no current entry, and value() then
    // returns -1.
    m_combo->setCurrentIndex(int(values.indexOf(value)));
}

int LabeledSpinner::value() const
{
    const int index = m_combo->currentIndex();
    return index >= 0 && index < m_values.size() ? m_values.at(index) : -1;
}
