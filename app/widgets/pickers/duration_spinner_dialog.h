#pragma once

#include "domain/duration.h"
#include "presentation/picker_values.h"
#include "widgets/kit/app_dialog.h"

#include <qcoro/qcorotask.h>

#include <optional>

// A task's time to complete picked on four wheels: months (30 days), days, hours and minutes in steps
// of 5. Its answer is the duration on "OK"; nothing on "Cancel" or when dismissed. A value whose wheel
// was not turned comes back as it started (7 minutes stay 7, 13 months stay 13).
class DurationSpinnerDialog : public AppDialog {
    Q_OBJECT
public:
    explicit DurationSpinnerDialog(Duration initial, QWidget* parent = nullptr);

    std::optional<Duration> answer() const { return m_answer; }
    DurationParts values() const { return m_parts; }

public slots:
    void done(int result) override;

private:
    DurationParts m_parts;
    std::optional<Duration> m_answer;
};

QCoro::Task<std::optional<Duration>> showDurationSpinnerDialog(Duration initial);
