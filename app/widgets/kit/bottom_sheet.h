#pragma once

#include "widgets/kit/modal_overlay.h"

class QScrollArea;

// A modal sheet that slides up from the bottom of the main window over a scrim. While the window keeps its
// size the sheet grows with its content but never shrinks: its top edge and what stands there stay put
// when a part of the content goes (a click meant for the sheet never lands on the scrim). Close it by reference:
// Navigator::closeSheet(sheet) or sheet->dismiss() closes this sheet only, and only while it is open.
// Content that wants to close its own sheet finds it with BottomSheet::containing(this).
class BottomSheet : public ModalOverlay {
    Q_OBJECT
public:
    explicit BottomSheet(QWidget* host);

    // Takes ownership; the content scrolls vertically when it is taller than the sheet may grow.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The sheet that holds widget, or null.
    static BottomSheet* containing(const QWidget* widget);

protected:
    void placePanel(const QSize& hostSize, qreal progress) override;
    QMarginsF panelShapeOverhang() const override { return {0, 0, 0, 16}; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeightFor(int width) const;

    QScrollArea* m_scroll;
    QWidget* m_content = nullptr;
    // The tallest the sheet has been at this host size.
    int m_keptHeight = 0;
    QSize m_keptForHost;
    qreal m_maxHeightFraction = 0.9;
    int m_maxWidth = 640;
};
