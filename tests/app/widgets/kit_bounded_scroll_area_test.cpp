/*
 * Checks BoundedScrollArea's size hints against content whose size hint is fixed, passing 200 and
 * 80 as its bounds.
 */
#include "widgets/kit/bounded_scroll_area.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Content with a fixed sizeHint, so each expected size follows directly from the numbers passed.
class Rows : public QWidget {
public:
    explicit Rows(QSize size)
        : m_size(size)
    {
    }
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

TEST(BoundedScrollArea, IsAsHighAsItsRowsUpToItsCapWithRoomForTheScrollBarOnlyWhenItScrolls)
{
    // 300×100 content fits under the 200 height cap, so the hint is its own size. The minimum is
    // that size bounded to 200 wide and 80 high.
    BoundedScrollArea few(new Rows({300, 100}), 200, 80);
    EXPECT_EQ(few.sizeHint(), QSize(300, 100));
    EXPECT_EQ(few.minimumSizeHint(), QSize(200, 80));

    BoundedScrollArea many(new Rows({300, 500}), 200, 80);
    // 500 px of content is above the 200 cap, so the hint is 200 high and widened by the vertical
    // scroll bar.
    EXPECT_EQ(many.sizeHint(), QSize(300 + many.verticalScrollBar()->sizeHint().width(), 200));

    BoundedScrollArea one(new Rows({150, 40}), 200, 80);
    // 150×40 content is under both bounds, so the minimum is the content's own size.
    EXPECT_EQ(one.minimumSizeHint(), QSize(150, 40)) << "no more than the rows ask for";
}

} // namespace
