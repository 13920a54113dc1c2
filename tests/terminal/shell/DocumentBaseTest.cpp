// Document keys, templates, and what documents ask of the settings store
// when they open, save, restore and close.
#include "terminal/shell/DocumentBase.h"
#include "platform/ui/Application.h"
#include "platform/ui/Frames.h"
#include "terminal/shell/DiaMDIChild.h"
#include "tests/terminal/shell/DocumentTestSupport.h"
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace kestra;

namespace {

// Records every call as one line; answers the save permission from `allow`.
class RecordingStore : public IDocumentStore {
public:
    // The suffix that tells a profile's own section from the bare one in the log:
    // "TBL\x01SECURITIES" becomes "TBL\x01SECURITIES1", while a template section such as "TBL" is
    // logged without it.
    std::string profileId = "1";
    bool allow = true;
    std::vector<std::string> log;

    std::string AddProfileSuffix(std::string_view section, bool noSuffix) const override
    {
        return std::string(section) + (noSuffix ? "" : profileId);
    }
    bool CanSaveProfile(bool independent, bool onClose) const override
    {
        // The interface makes this method const, so the log is reached through a cast; that is
        // well defined because the tests create their stores as non-const objects. The two digits
        // are independent, then onClose: "may-save 01" is a profile-bound document being closed.
        const_cast<RecordingStore*>(this)->log.push_back("may-save " + std::to_string(independent) +
                                                         std::to_string(onClose));
        return allow;
    }
    void SaveFrameLayout(CDiaMDIChild&, const std::string& section) override { log.push_back("save-frame " + section); }
    void RestoreFrameLayout(CDiaMDIChild&, const std::string& own, const std::string& fallback) override
    {
        log.push_back("restore-frame " + own + " / " + fallback);
    }
    void SaveResizeTable(CDocumentBase&, const std::string& section) override { log.push_back("resize " + section); }
    void SetSectionSaveFlag(const std::string& section, bool save) override
    {
        log.push_back("flag " + section + "=" + std::to_string(save));
    }
    void SaveDocumentSettings(CDocumentBase&, bool onClose, bool toTemplate) override
    {
        // The digits are onClose, then toTemplate: "01" is a save to the template, "10" a save on
        // closing.
        log.push_back("save-settings " + std::to_string(onClose) + std::to_string(toTemplate));
    }
    void LoadDocumentSettings(CDocumentBase&, bool fromTemplate) override
    {
        log.push_back("load-settings " + std::to_string(fromTemplate));
    }
    void AddDocToSettings(CDocumentBase&) override { log.push_back("add-doc"); }
    void RemoveDocFromSettings(CDocumentBase&) override { log.push_back("remove-doc"); }
};

// Member order matters: `desk` is declared last, so it is destroyed first, and its destructor
// flushes pending deletes and clears the static store and query while `store` and `keepLayout`
// still exist.
struct Fixture {
    RecordingStore store;
    bool keepLayout = false;
    test::DocumentDesk desk;

    explicit Fixture(DocumentKeySpec key) : desk(&store, std::move(key))
    {
        // The query reads `keepLayout` at each call, so a test may change it after the document is
        // open. It captures `this`, so the fixture has to stay where it was built.
        CDocumentBase::SetKeepLayoutQuery([this] { return keepLayout; });
    }
    CDocumentBase* Open()
    {
        CDocumentBase* doc = desk.Open();
        // Drops the lines logged while opening, so that a test compares only what its own command
        // caused.
        store.log.clear();
        return doc;
    }
};

}  // namespace

namespace {
const std::string kSec = "TBL\x01SECURITIES";
}  // namespace

// BIDS and BIDR share the template BID, but the match is exact and case-sensitive: "BID" and
// "bids" fall back to TBL. An empty template name means the document has none, which is separate
// from profile independence: ZBIDS has no template and still depends on the profile.
TEST(DocumentKeys, TemplateNames)
{
    struct Case {
        DocumentKeySpec desc;
        std::string kind, key, templateName;
        bool independent;
    };
    // A \x escape takes in every hex digit that follows it, so keys whose name starts with B or C
    // are split into two literals; "\x01X" or "\x01NEWS" needs no split.
    const Case cases[] = {
        {TableDocumentKey("BIDS"), "TBL",
         "TBL\x01"
         "BIDS",
         "BID", false},
        {TableDocumentKey("BIDR"), "TBL",
         "TBL\x01"
         "BIDR",
         "BID", false},
        {TableDocumentKey("BID"), "TBL",
         "TBL\x01"
         "BID",
         "TBL", false},
        {TableDocumentKey("bids"), "TBL",
         "TBL\x01"
         "bids",
         "TBL", false},
        {TableDocumentKey("SECURITIES"), "TBL", kSec, "TBL", false},
        {ChartDocumentKey("X"), "CH", "CH\x01X", "CH", false},
        {SettingsDocumentKey(), "CFG",
         "CFG\x01"
         "CFG",
         "", true},
        {NewsDocumentKey(), "NEWS", "NEWS\x01NEWS", "NEWS", false},
        {OrdersDocumentKey(), "ORDERS", "ORDERS\x01ORDERS", "", true},
        {GrainBidsDocumentKey(), "ZBIDS", "ZBIDS\x01ZBIDS", "", false},
        {GrainPurchaseDocumentKey(), "ZFORMBUY", "ZFORMBUY\x01ZFORMBUY", "", false},
    };
    for (const Case& c : cases) {
        test::KeyedDoc doc(c.desc);
        // KeyedDoc takes its key only in OnNewDocument, which is not called here, so the key is
        // set by hand.
        doc.SetDocumentKey(c.desc);
        EXPECT_EQ(doc.GetKind(), c.kind);
        EXPECT_EQ(doc.GetKey(), c.key);
        EXPECT_EQ(doc.GetTemplateName(), c.templateName) << c.key;
        EXPECT_EQ(doc.HasTemplate(), !c.templateName.empty());
        EXPECT_EQ(doc.IsProfileIndependent(), c.independent);
    }
}

TEST(DocumentBase, OpeningRestoresFrameThenLoadsSettings)
{
    Fixture fx(TableDocumentKey("SECURITIES"));
    // Opens through the desk because the fixture's own Open would clear the lines under test.
    CDocumentBase* doc = fx.desk.Open();
    ASSERT_NE(doc, nullptr);
    const std::vector<std::string> want{"flag " + kSec + "1=1", "restore-frame " + kSec + "1 / TBL", "load-settings 0",
                                        "add-doc"};
    EXPECT_EQ(fx.store.log, want);
    EXPECT_TRUE(doc->IsSettingsLoaded());
    EXPECT_NE(doc->GetDiaFrame(), nullptr);
}

TEST(DocumentBase, SaveForWindowAsksPermission)
{
    Fixture fx(TableDocumentKey("SECURITIES"));
    CDocumentBase* doc = fx.Open();
    fx.store.allow = false;
    ASSERT_TRUE(doc->OnCmdMsg(ID_DOC_SAVE_WINDOW));
    // The settings are saved before permission is asked, so a refusal holds back only the frame
    // layout.
    EXPECT_EQ(fx.store.log, (std::vector<std::string>{"save-settings 00", "may-save 00"}));

    fx.store.log.clear();
    fx.store.allow = true;
    doc->OnCmdMsg(ID_DOC_SAVE_WINDOW);
    EXPECT_EQ(fx.store.log, (std::vector<std::string>{"save-settings 00", "may-save 00", "save-frame " + kSec + "1"}));
}

// The permission is refused for the chart, yet its frame is saved and no "may-save" line appears.
// Template sections carry no profile suffix, and only the table adds a "resize" line.
TEST(DocumentBase, SaveToTemplateNeedsNoPermission)
{
    Fixture chart(ChartDocumentKey("GAZP"));
    CDocumentBase* c = chart.Open();
    chart.store.allow = false;
    c->OnCmdMsg(ID_DOC_SAVE_TEMPLATE);
    EXPECT_EQ(chart.store.log, (std::vector<std::string>{"save-settings 01", "save-frame CH"}));

    // The store pointer is static, so this second fixture takes it over from the first; the
    // chart's checks have to be finished by now.
    Fixture table(TableDocumentKey("BIDS"));
    CDocumentBase* t = table.Open();
    t->OnCmdMsg(ID_DOC_SAVE_TEMPLATE);
    EXPECT_EQ(table.store.log, (std::vector<std::string>{"save-settings 01", "save-frame BID", "resize BID"}));
}

TEST(DocumentBase, RestoreCommands)
{
    Fixture fx(ChartDocumentKey("GAZP"));
    CDocumentBase* doc = fx.Open();
    doc->OnCmdMsg(ID_DOC_RESTORE_TEMPLATE);
    // The template section is passed as both own section and fallback, and no save flag is
    // touched.
    EXPECT_EQ(fx.store.log, (std::vector<std::string>{"restore-frame CH / CH", "load-settings 1"}));
    fx.store.log.clear();
    doc->OnCmdMsg(ID_DOC_RESTORE_WINDOW);
    // The same steps as on opening, without "add-doc", since the document is already registered.
    EXPECT_EQ(fx.store.log,
              (std::vector<std::string>{"flag CH\x01GAZP1=1", "restore-frame CH\x01GAZP1 / CH", "load-settings 0"}));
}

// The store's profile is "1", yet the section stays bare, and the first digit of "may-save 10"
// reports the independence.
TEST(DocumentBase, ProfileIndependentSectionHasNoSuffix)
{
    Fixture fx(OrdersDocumentKey());
    CDocumentBase* doc = fx.Open();
    EXPECT_EQ(doc->OwnSection(), "ORDERS\x01ORDERS");
    doc->OnCmdMsg(ID_DOC_SAVE_WINDOW);
    EXPECT_EQ(fx.store.log,
              (std::vector<std::string>{"save-settings 00", "may-save 10", "save-frame ORDERS\x01ORDERS"}));
}

TEST(DocumentBase, ClosingAloneClearsTheSaveFlags)
{
    Fixture fx(TableDocumentKey("SECURITIES"));
    CDocumentBase* doc = fx.Open();
    doc->OnCloseDocument();
    // Both the suffixed and the bare section get their flag cleared. Closing asks permission with
    // onClose set and saves the settings last, whereas the window save command writes them first.
    const std::vector<std::string> want{"remove-doc",  "flag " + kSec + "1=0",     "flag " + kSec + "=0",
                                        "may-save 01", "save-frame " + kSec + "1", "save-settings 10"};
    EXPECT_EQ(fx.store.log, want);
}

TEST(DocumentBase, ClosingWithTheMainWindowKeepsTheSaveFlags)
{
    Fixture fx(TableDocumentKey("SECURITIES"));
    CDocumentBase* doc = fx.Open();
    fx.keepLayout = true;
    doc->OnCloseDocument();
    // Entry 0 is "remove-doc", so the two flag lines are at 1 and 2.
    EXPECT_EQ(fx.store.log[1], "flag " + kSec + "1=1");
    EXPECT_EQ(fx.store.log[2], "flag " + kSec + "=1");
}

// The document is made without a desk and so has no frame. Saving and restoring, for window and
// template alike, then leave the log empty: not even permission is asked.
TEST(DocumentBase, WithoutFrameNoPlacementStep)
{
    RecordingStore store;
    CDocumentBase::SetStore(&store);
    test::KeyedDoc doc(TableDocumentKey("SECURITIES"));
    doc.SetDocumentKey(TableDocumentKey("SECURITIES"));
    doc.SaveWindowPlacement(false, false);
    doc.SaveWindowPlacement(false, true);
    doc.RestoreWindowPlacement(false);
    doc.RestoreWindowPlacement(true);
    EXPECT_TRUE(store.log.empty());
    // The static pointer would outlive this local store, so it is cleared here; EXPECT_TRUE does
    // not end the test, so this line runs even when the check above fails.
    CDocumentBase::SetStore(nullptr);
}
