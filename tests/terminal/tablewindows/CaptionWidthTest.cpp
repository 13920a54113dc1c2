// A column's caption (a server's or a file's text, kept to what the widest
// column shows) is measured as far as the screen shows it: a column is at
// most a screen wide. An ordinary caption is measured whole.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>

#include "terminal/tablewindows/BrokerView.h"

namespace kestra::tablewindows {
namespace {

TEST(CaptionWidth, ACaptionIsMeasuredAsFarAsTheScreenShowsIt)
{
    QHeaderView header(Qt::Horizontal);
    const int screenWidth = header.screen()->availableGeometry().width();
    ASSERT_GT(screenWidth, 0);
    QFont bold = header.font();
    bold.setBold(true);
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const QString ordinary = QString::fromUtf8("Цена последней сделки");
    EXPECT_EQ(CaptionTextWidth(header, ordinary), QFontMetrics(bold).horizontalAdvance(ordinary) + 2 * margin + 2);
    // The longest caption a grid's header is given.
    const QString longest(32768, QLatin1Char('W'));
    ASSERT_GT(longest.size(), screenWidth + 1);
    EXPECT_EQ(CaptionTextWidth(header, longest), CaptionTextWidth(header, longest.left(screenWidth + 1)));
}

}  // namespace
}  // namespace kestra::tablewindows
