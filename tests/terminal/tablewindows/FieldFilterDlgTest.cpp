// The instrument choice dialog on its own: moving values between the lists,
// the warning at the 101st value, the header sort marks and what OK writes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <numeric>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tablewindows/FieldFilterDlg.h"

namespace kestra::tablewindows {
namespace {

// Runs the dialog against a small table built in memory, with a recording message box service and
// a callback that collects what OK writes, so a test sees each effect without a screen or a
// server. A test calls Model to fill the shared row set and load the dialog's model, constructs
// the dialog over it, drives its controls by id, and then compares the two lists, the boxes and
// the written texts. Model adds its columns and rows to the same set each time, so it is meant to
// be called once per test.
struct FieldFilterDialog : ::testing::Test {
    // `count` instruments "N1000", "N1001", ... on one board.
    FieldFilterModel Model(int count, std::string_view filterText = {})
    {
        // The order fixes the column numbers used below: 0 is the name and 1 the board, in the
        // filter text as in SortByColumn.
        for (const char* c : {"ETC_SECNAME", "ETC_SECBOARD"})
            set.GetHeader().AddColumn(c, 0, 0, -1);
        for (int i = 0; i < count; ++i) {
            // Counting from 1000 keeps four digits, so text order equals number order: i = 102
            // gives "N1102".
            std::string name = std::to_string(1000 + i);
            name.insert(name.begin(), 'N');
            CTRow* row = set.GetRow(set.AddRow(name));
            row->SetText(0, name);
            row->SetText(1, "TQBR");
        }
        FieldFilterModel model;
        model.Load(set, FieldFilterColumns(set.GetHeader()), filterText);
        return model;
    }
    static std::vector<int> All(ui::ListView* list)
    {
        std::vector<int> rows(static_cast<size_t>(list->RowCount()));
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }
    CTRowSet set;
    ui::testing::FakeMessageBoxService boxes;
    std::vector<std::string> written;
};

TEST_F(FieldFilterDialog, TheHundredAndFirstValueIsRefusedWithAWarningAndTheRestStayAvailable)
{
    CDlgFieldFilter dialog(Model(103), {W("Бумага"), W("Режим")}, boxes,
                           [this](const std::string& text) { written.push_back(text); });
    auto* available = dialog.Control<ui::ListView>(CDlgFieldFilter::kAvailable);
    auto* chosen = dialog.Control<ui::ListView>(CDlgFieldFilter::kChosen);
    ASSERT_EQ(available->RowCount(), 103);
    // All 103 rows go in one click: 100 are moved, 3 stay, and a single box appears rather than
    // one for each refused value.
    available->SelectRows(All(available));
    ui::testing::Click(dialog, CDlgFieldFilter::kChoose);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Достигнут максимум инструментов в фильтре"));
    EXPECT_EQ(boxes.calls[0].caption, W("Предупреждение"));
    EXPECT_EQ(chosen->RowCount(), 100);
    EXPECT_EQ(available->RowCount(), 3);

    // "Сброс" gives every value back; OK then writes the empty text.
    ui::testing::Click(dialog, CDlgFieldFilter::kReset);
    EXPECT_EQ(chosen->RowCount(), 0);
    EXPECT_EQ(available->RowCount(), 103);
    dialog.OnOK();
    EXPECT_EQ(written, std::vector<std::string>{""});
}

TEST_F(FieldFilterDialog, ChosenValuesAreWrittenAndTheSearchNarrowsTheList)
{
    // The filter text marks N1003 as chosen from the start. A hex escape takes in every hex digit
    // after it, so a value beginning with a digit or A to F would need the literal split after
    // \x03.
    CDlgFieldFilter dialog(Model(12, "(0=\x03N1003\x03&1=\x03TQBR\x03)"), {W("Бумага"), W("Режим")}, boxes,
                           [this](const std::string& text) { written.push_back(text); });
    auto* available = dialog.Control<ui::ListView>(CDlgFieldFilter::kAvailable);
    auto* chosen = dialog.Control<ui::ListView>(CDlgFieldFilter::kChosen);
    EXPECT_EQ(chosen->RowCount(), 1);
    EXPECT_EQ(chosen->Text(0, 1), "TQBR");
    // Case is ignored: of N1000 to N1011 only N1010 and N1011 match, so row 1 of the narrowed list
    // is N1011.
    ui::testing::Type(dialog, CDlgFieldFilter::kAvailableSearch, "n101");
    ASSERT_EQ(available->RowCount(), 2);
    available->SelectRows({1});
    ui::testing::Click(dialog, CDlgFieldFilter::kChoose);
    EXPECT_EQ(available->RowCount(), 1);
    dialog.OnOK();
    EXPECT_EQ(written, std::vector<std::string>{"(0=\x03N1003\x03&1=\x03TQBR\x03)|(0=\x03N1011\x03&1=\x03TQBR\x03)"});
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(FieldFilterDialog, ClickingAHeaderThreeTimesMarksItAscendingDescendingAscending)
{
    CDlgFieldFilter dialog(Model(3), {W("Бумага"), W("Режим")}, boxes, {});
    auto* available = dialog.Control<ui::ListView>(CDlgFieldFilter::kAvailable);
    // Qt holds the header as Unicode; it is converted to compare with the strings W() gives.
    auto header = [&](int c) { return cp1251::FromUtf8(available->headerItem()->text(c).toStdString()); };
    dialog.SortByColumn(CDlgFieldFilter::kAvailable, 0);
    EXPECT_EQ(header(0), W("Бумага (+)"));
    EXPECT_EQ(available->Text(0, 0), "N1000");
    dialog.SortByColumn(CDlgFieldFilter::kAvailable, 0);
    EXPECT_EQ(header(0), W("Бумага (-)"));
    EXPECT_EQ(available->Text(0, 0), "N1002");
    dialog.SortByColumn(CDlgFieldFilter::kAvailable, 0);
    EXPECT_EQ(header(0), W("Бумага (+)"));
    EXPECT_EQ(available->Text(0, 0), "N1000");
    // Sorting by another column takes the mark off the first. The rows share one board, so their
    // order proves nothing here.
    dialog.SortByColumn(CDlgFieldFilter::kAvailable, 1);
    EXPECT_EQ(header(0), W("Бумага"));
    EXPECT_EQ(header(1), W("Режим (+)"));
}

}  // namespace
}  // namespace kestra::tablewindows
