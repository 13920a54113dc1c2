// The terminal as main puts it together, started with a securities window
// whose stored layout holds values its pages and dialogs would refuse: a
// show state that is no show command, a sort entry that is no column, a font
// weight that is no number, a column width below 0. The window opens with
// each named once in the journal and its default taken, and the rest of its
// layout applied.
#include <QTest>

#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EventJournal.h"
#include "tests/terminal/tables/JournalLines.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

const std::string kSection = "TBL\x01SECURITIES1";
// The journal names the section as a text editor shows it, without the control byte.
const std::string kShownSection = "TBLSECURITIES1";

struct StoredLayout : AssembledTerminal {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories(dir / "Config");
        test::WriteFile(dir / "Config/_DEMO_0.icf", "[MF]\nDocs=TBL\x01SECURITIES;\n\n[" + kSection +
                                                        "]\n"
                                                        "WndRect=10\t10\t410\t310\nWndShow=12\n"
                                                        "Sort=abc^1\t2^0\t\n"
                                                        "Fnt=Arial\t-12\t0\t204\tbold\n"
                                                        "ETC_SHORTNAME=1\t-1\t0\n");
    }
    // How many of the journal's lines are exactly this text.
    std::size_t JournalLines(const std::string& text) { return kestra::test::JournalLines(Store().GetJournal(), text); }
    std::string Journal()
    {
        CTRowSet& rows = Store().GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        std::string out;
        for (int i = 0; i < rows.GetCount(); ++i)
            out += cp1251::ToUtf8(rows.GetRow(i)->GetText(1)) + "\n";
        return out;
    }
};

TEST_F(StoredLayout, ATableWindowsLayoutValuesTheDialogsWouldRefuseAreNamedOnceAndTheRestApplied)
{
    const std::string lines[] = {
        W("Настройки: значение \"12\" параметра WndShow [" + kShownSection +
          "] вне пределов от 0 до 11, взято значение по умолчанию 1"),
        W("Настройки: значение \"abc\" параметра Sort [" + kShownSection + "] не является числом, запись пропущена"),
        W("Настройки: значение \"bold\" параметра Fnt/Weight [" + kShownSection +
          "] не является числом, взято значение по умолчанию 400"),
        W("Настройки: значение \"-1\" параметра ETC_SHORTNAME/Width [" + kShownSection +
          "] вне пределов от 0 до 32767, взято значение по умолчанию 50"),
    };
    // The window names what it did not take as it opens.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const std::string& line : lines)
                if (JournalLines(line) == 0) return false;
            return true;
        },
        kWaitMs))
        << Journal();
    for (const std::string& line : lines)
        EXPECT_EQ(JournalLines(line), 1u) << cp1251::ToUtf8(line) << "\n" << Journal();

    CBrokerDoc* doc = Doc("SECURITIES");
    ASSERT_NE(doc, nullptr);
    // The font's other fields, and the sort's other entry, are taken.
    EXPECT_EQ(doc->font, (SLogFont{"Arial", -12, 0, 204, 400}));
    CTableData* table = doc->GetTable();
    ASSERT_TRUE(table && table->GetRowSet());
    std::lock_guard lock(table->GetRowsLock());
    EXPECT_EQ(table->GetRowSet()->GetSortColumns(), (std::vector<SSortColInfo>{{2, 0}}));
}

}  // namespace
}  // namespace kestra::tablewindows
