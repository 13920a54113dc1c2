// The swap confirmation shows the caller's captions and lines; only "Ввод" confirms.
#include <gtest/gtest.h>

#include <QLabel>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/SwapConfirmDlg.h"

namespace kestra::orderforms {
namespace {

// Each call builds a fresh dialog and sets all four texts before DoModal, so the handler sees them
// already in the labels. The modal result is reduced to whether it equals IDOK, so IDCANCEL gives
// false.
bool Confirm()
{
    DlgSwapConfirm dlg;
    dlg.caption1 = W("\"Первая часть\" :");
    dlg.line1 = W("к покупке 10 SBER за RUB по курсу 250");
    dlg.caption2 = W("\"Вторая часть\" :");
    dlg.line2 = W("к продаже 10 SBER за RUB по курсу 251");
    return dlg.DoModal() == ui::IDOK;
}

TEST(SwapConfirm, ShowsTheCallersTextsAndConfirmsOnlyOnEnter)
{
    ui::testing::DialogScript script;
    // Two handlers are queued for the same dialog id, one per showing: the first Confirm() gets
    // the one that clicks IDOK, the second the one that clicks IDCANCEL. Their order must match
    // the two expectations below.
    script.OnDialog(IDD_SWAP_CONFIRM, [](ui::Dialog& d) {
        EXPECT_EQ(d.Control<QLabel>(IDC_SWAP_CAPTION1)->text(), QString::fromUtf8("\"Первая часть\" :"));
        EXPECT_EQ(d.Control<QLabel>(IDC_SWAP_CAPTION2)->text(), QString::fromUtf8("\"Вторая часть\" :"));
        EXPECT_EQ(d.Control<QLabel>(IDC_SWAP_LINE2)->text(),
                  QString::fromUtf8("к продаже 10 SBER за RUB по курсу 251"));
        // Only weight tells a caption from its line here: captions are bold, lines are not.
        EXPECT_TRUE(d.Control<QLabel>(IDC_SWAP_CAPTION1)->font().bold());
        EXPECT_FALSE(d.Control<QLabel>(IDC_SWAP_LINE1)->font().bold());
        ui::testing::Click(d, ui::IDOK);
    });
    script.OnDialog(IDD_SWAP_CONFIRM, [](ui::Dialog& d) { ui::testing::Click(d, ui::IDCANCEL); });
    EXPECT_TRUE(Confirm());
    EXPECT_FALSE(Confirm());
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms
