#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

// A label above a drop-down of integers. Entries show formatter(v), or the plain number without a
// formatter or when it gives nothing; an entry for which isItemEnabled(v) is false is greyed and cannot
// be chosen (it may still be the value shown). Choosing an entry emits changed(v).
class LabeledSpinner : public QWidget {
    Q_OBJECT
public:
    using Formatter = std::function<QString(int)>;
    using ItemEnabled = std::function<bool(int)>;

    // objectName names the drop-down, for tests and accessibility.
    LabeledSpinner(const QString& label, const QString& objectName, QWidget* parent = nullptr);

    // Replaces the entries without emitting changed.
    void setEntries(const QList<int>& values, int value, const Formatter& formatter = {},
                    const ItemEnabled& isItemEnabled = {});

    QComboBox* comboBox() const { return m_combo; }
    int value() const;

signals:
    void changed(int value);

private:
    QLabel* m_label;
    QComboBox* m_combo;
    QList<int> m_values;
};
