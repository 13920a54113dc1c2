// Documents saving and restoring their windows through the real settings store.
#include "terminal/shell/ConfigDocumentStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Frames.h"
#include "terminal/core/Config.h"
#include "terminal/shell/DiaMDIChild.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/shell/DocumentTestSupport.h"
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace kestra;

namespace {

// A settings store in a scratch folder, seen through the document store.
struct Desk {
    // The order of these members matters. They are destroyed from the last to the first, so the
    // desk goes before the store it points to, the store before the settings it refers to, and the
    // settings before their folder.
    kestra::test::TempDir dir;
    std::unique_ptr<CConfig> config;
    std::unique_ptr<ConfigDocumentStore> store;
    std::unique_ptr<kestra::test::DocumentDesk> desk;

    Desk(DocumentKeySpec key, std::string profile, bool saveOnClose)
    {
        CConfig::Environment env;
        env.programFolder = dir.path();
        env.tempFolder = dir.path() / "tmp";
        env.loadRiskPlugin = false;
        config = std::make_unique<CConfig>(env);
        // Profile and SaveOnClose are set before a document can be opened, since both decide
        // whether a window's layout is written.
        config->SetProfileId(std::move(profile));
        config->Main().saveOnClose = saveOnClose;
        store = std::make_unique<ConfigDocumentStore>(*config);
        desk = std::make_unique<kestra::test::DocumentDesk>(store.get(), std::move(key));
    }
    CDocumentBase* Open() { return desk->Open(); }
    std::string Value(const std::string& section, const std::string& key)
    {
        // The marker tells a key that was never written from one stored with an empty value. The
        // read goes to the settings object in memory, not to the disk.
        return config->GetUserFile().GetValue(section, key, "<none>");
    }
};

}  // namespace

TEST(CanSaveProfile, WindowLayoutWrittenOrNot)
{
    struct Case {
        bool independent;
        bool onClose;
        const char* profile;
        bool saveOnClose;
        bool written;
    };
    const Case cases[] = {
        // The user's save command on a profile-independent window: always.
        {true, false, "0", false, true},
        {true, false, "1", false, true},
        // Closing a profile-independent window: with "SaveOnClose".
        {true, true, "0", true, true},
        {true, true, "0", false, false},
        // The user's save command on a profile-bound window: never under "0".
        {false, false, "0", true, false},
        {false, false, "1", false, true},
        // Closing a profile-bound window: "SaveOnClose" and not profile "0".
        {false, true, "1", true, true},
        {false, true, "1", false, false},
        {false, true, "0", true, false},
    };
    for (const Case& c : cases) {
        // The orders key stands for a profile-independent window, the table key for a
        // profile-bound one.
        Desk desk(c.independent ? OrdersDocumentKey() : TableDocumentKey("SECURITIES"), c.profile, c.saveOnClose);
        CDocumentBase* doc = desk.Open();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(desk.store->CanSaveProfile(c.independent, c.onClose), c.written);
        doc->SaveWindowPlacement(c.onClose, false);
        // The rule and its effect are checked together. For a bound window closed under \"0\" with
        // SaveOnClose on, CanSaveProfile gives false and WndRect must stay absent.
        EXPECT_EQ(desk.Value(doc->OwnSection(), "WndRect") != "<none>", c.written)
            << c.independent << c.onClose << c.profile << c.saveOnClose;
    }
}

TEST(ConfigDocumentStore, SaveForWindowUnderProfileOneWritesKeySection)
{
    Desk desk(TableDocumentKey("SECURITIES"), "1", true);
    CDocumentBase* doc = desk.Open();
    doc->GetDiaFrame()->setGeometry(10, 20, 300, 200);
    doc->OnCmdMsg(ID_DOC_SAVE_WINDOW);
    // The window's own section is the table prefix, a \\x01 separator, the name and then the
    // profile id \"1\".
    const std::string own = "TBL\x01SECURITIES1";
    // Stored as left, top, right and bottom with tabs between: 10 + 300 = 310 and 20 + 200 = 220.
    // The right edge is x plus width, not QRect::right(), which would give 309.
    EXPECT_EQ(desk.Value(own, "WndRect"), "10\t20\t310\t220");
    EXPECT_EQ(desk.Value(own, "WndShow"), "1");
    EXPECT_NE(desk.Value(own, "DiaWnd"), "<none>");
}

TEST(ConfigDocumentStore, ChartTemplateSaveWritesLayoutWithoutResizeTable)
{
    Desk desk(ChartDocumentKey("GAZP"), "1", true);
    CDocumentBase* doc = desk.Open();
    doc->OnCmdMsg(ID_DOC_SAVE_TEMPLATE);
    // The template goes to the bare \"CH\" section, without the instrument's name, unlike a
    // window's own section.
    EXPECT_NE(desk.Value("CH", "DiaWnd"), "<none>");
    EXPECT_NE(desk.Value("CH", "WndRect"), "<none>");
    EXPECT_NE(desk.Value("CH", "WndShow"), "<none>");
    EXPECT_EQ(desk.Value("CH", "ResizeTable"), "<none>");
}

TEST(ConfigDocumentStore, TemplateRectKeepsPositionTakesSize)
{
    Desk desk(TableDocumentKey("SECURITIES"), "1", true);
    // Only the template section \"TBL\" is filled; the window has no rectangle of its own, so the
    // restore has to fall back on this one.
    desk.config->GetUserFile().SetValue("TBL", "WndRect", "500\t500\t900\t760");
    CDocumentBase* doc = desk.Open();
    CDiaMDIChild* frame = doc->GetDiaFrame();
    frame->setGeometry(30, 40, 200, 150);
    doc->RestoreWindowPlacement(false);
    // The size is 900 - 500 = 400 by 760 - 500 = 260, while the corner stays at 30, 40 and the
    // stored 500, 500 is ignored.
    EXPECT_EQ(frame->geometry(), QRect(30, 40, 400, 260));
}

TEST(ConfigDocumentStore, StoredLookOutsideRangesIsIgnored)
{
    Desk desk(TableDocumentKey("SECURITIES"), "1", true);
    // Caption height 30 is out of range; border 3 is taken.
    desk.config->GetUserFile().SetValue("TBL\x01SECURITIES1", "DiaWnd",
                                        "3\x01"
                                        "30\x01"
                                        "6\x01"
                                        "37\x01"
                                        "1\x01"
                                        "2\x01"
                                        "3\x01"
                                        "4\x01"
                                        "5");
    CDocumentBase* doc = desk.Open();
    const CDiaMDIChild::Appearance& look = doc->GetDiaFrame()->GetAppearance();
    // Fields are judged one by one: the refused caption height leaves 15 in place, yet the border
    // width before it and the last field, 5, are still taken.
    EXPECT_EQ(look.metrics.borderWidth, 3);
    EXPECT_EQ(look.metrics.captionHeight, 15);
    EXPECT_EQ(look.metrics.buttonSize, 10);
    EXPECT_EQ(look.border, 5u);
}

TEST(ConfigDocumentStore, ClosingAloneDropsSectionsFromTheFile)
{
    Desk desk(TableDocumentKey("SECURITIES"), "1", true);
    CDocumentBase* doc = desk.Open();
    // Saving first makes sure that the section exists, so the close has something to drop.
    doc->OnCmdMsg(ID_DOC_SAVE_WINDOW);
    doc->OnCloseDocument();
    const IniSection* own = desk.config->GetUserFile().FindSection("TBL\x01SECURITIES1");
    ASSERT_NE(own, nullptr);
    // The cleared flag is what is checked here, not the file itself; the values stay for as long
    // as the settings object keeps them.
    EXPECT_FALSE(own->save);
    EXPECT_TRUE(own->values.contains("WndRect"));  // still in memory
}
