/*
 * Drives the news viewer over an in-memory news table and fake font and print services. Commands
 * go to the view through OnCmdMsg; a step looks up the current key in the table's displayed order,
 * formats the neighbouring row and stores its key in the document. The tests then compare the
 * view's text, the document's current key and settings, and the state of the edit control. A
 * current key has to be set with ShowNewsText before a step can move.
 */
#include "tests/terminal/shell/PanelTestSupport.h"

#include <gtest/gtest.h>

#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/NewsViewer.h"
#include <QAction>
#include <QPlainTextEdit>
#include <QToolBar>
#include <thread>

namespace kestra::shell {
namespace {

// The open "NEWS" table: key, time and text; shown sorted by time, newest first.
class FakeNews : public INewsSource {
public:
    // Replies from FindNewsTable point into this table, which the fake owns for its whole life,
    // even while `open` is false.
    std::unique_ptr<CTRowSet> table = std::make_unique<CTRowSet>();
    bool open = true;
    // Counts the calls made with the rows lock held. A call made without it leaves the count
    // behind, so the step test notices.
    int formattedUnderLock = 0;

    FakeNews()
    {
        table->SetName("NEWS");
        table->GetHeader().AddColumn("id", 8, 0, 0);
        table->GetHeader().AddColumn("time", 6, 0, -1);
        table->GetHeader().AddColumn("text", 40, 0, -1);
        // Added in an order that is neither the key nor the time order.
        Add("n2", "100500", "second");
        Add("n4", "120000", "fourth");
        Add("n1", "090000", "first");
        Add("n3", "110000", "third");
        // Sorts on column 1, the time, which gives n4, n3, n2, n1. Neither the keys nor the
        // insertion order give that sequence, so stepping by either would fail.
        table->RebuildSortIndex({{1, 0}});  // descending
    }
    void Add(const char* key, const char* time, const char* text)
    {
        // The row is built against its table and then moved into it, so the table owns it from
        // AddRow on.
        auto row = std::make_unique<CTRow>(table.get());
        row->SetText(0, key);
        row->SetText(1, time);
        row->SetText(2, text);
        table->AddRow(key, std::move(row));
    }
    CTRowSet* FindNewsTable() override { return open ? table.get() : nullptr; }
    std::string FormatNewsText(const CTRow& row) override
    {
        // Another thread cannot take the rows lock while the text is made.
        bool free = false;
        // The probe runs on a second thread because trying the lock on the thread that holds it
        // would prove nothing. The join comes before `free` is read, so the two threads never
        // touch it at once.
        std::thread([&] {
            free = table->GetRowsLock().try_lock();
            // A lock the probe did obtain must be given back, or the viewer would block on it
            // later.
            if (free) table->GetRowsLock().unlock();
        }).join();
        if (!free) ++formattedUnderLock;
        return "News: " + row.GetText(2);
    }
};

TEST(NewsViewer, StepTargetsStayWithinBounds)
{
    // First and Last give no target when there is nowhere to go, and so does an unknown step such
    // as 7. Next and Previous just add or subtract one: position 3 of 4 gives 4 and position 0
    // gives -1, so the caller must check the range before it uses the result.
    struct Case {
        int position, count, step;
        std::optional<int> target;
    } cases[] = {
        {0, 4, kNewsFirst, std::nullopt},
        {2, 4, kNewsFirst, 0},
        {3, 4, kNewsLast, std::nullopt},
        {5, 4, kNewsLast, std::nullopt},
        {1, 4, kNewsLast, 3},
        {1, 4, kNewsNext, 2},
        {3, 4, kNewsNext, 4},
        {0, 4, kNewsPrevious, -1},
        {2, 4, kNewsPrevious, 1},
        {0, 4, 7, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewsTargetPosition(c.position, c.count, c.step), c.target)
            << c.position << " " << c.count << " " << c.step;
}

class NewsViewerWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The view keeps pointers to the fixture's news, font and print services.
        view = new CNewsEditView(&news, &fonts, &printer);
        // The view has to belong to the document before OnInitialUpdate, as the title, font and
        // wrap settings live in the document.
        doc.AddView(view);
        view->OnInitialUpdate();
        view->resize(400, 300);
        view->show();
        // The focus checks need an active window; without one the edit control would not report
        // the focus.
        QApplication::setActiveWindow(view);
    }
    // Runs before the fixture's members are destroyed, so the view goes while the services and the
    // document it points to still exist.
    void TearDown() override { delete view; }
    // The command must be reported as handled even when it changes nothing, as at either end of
    // the list.
    void Command(unsigned id) { ASSERT_TRUE(view->OnCmdMsg(id)); }

    FakeNews news;
    ui::testing::FakeFontDialogService fonts;
    ui::testing::FakePrintService printer;
    CNewsDoc doc;
    CNewsEditView* view = nullptr;
};

TEST_F(NewsViewerWidget, StepsFollowTheDisplayedOrderAndStopAtTheEnds)
{
    EXPECT_EQ(doc.GetTitle(), W("Просмотр новостей"));
    view->ShowNewsText("News: fourth", "n4");  // the newest, shown first
    Command(ID_NEWS_NEXT);
    EXPECT_EQ(view->GetText(), "News: third");
    EXPECT_EQ(doc.GetCurrentNews(), "n3");
    Command(ID_NEWS_NEXT);
    EXPECT_EQ(doc.GetCurrentNews(), "n2");
    Command(ID_NEWS_LAST);
    EXPECT_EQ(doc.GetCurrentNews(), "n1");
    EXPECT_EQ(view->GetText(), "News: first");
    Command(ID_NEWS_NEXT);  // beyond the last: nothing
    Command(ID_NEWS_LAST);
    EXPECT_EQ(doc.GetCurrentNews(), "n1");
    EXPECT_EQ(view->GetText(), "News: first");
    Command(ID_NEWS_FIRST);
    EXPECT_EQ(doc.GetCurrentNews(), "n4");
    Command(ID_NEWS_PREV);  // before the first: nothing
    Command(ID_NEWS_FIRST);
    EXPECT_EQ(doc.GetCurrentNews(), "n4");
    EXPECT_EQ(view->GetText(), "News: fourth");
    Command(ID_NEWS_PREV);
    // The moves were to n3, n2, n1 and n4. Steps that went nowhere must not format any text.
    EXPECT_EQ(news.formattedUnderLock, 4);  // the four steps that moved, each under the rows lock
}

TEST_F(NewsViewerWidget, NothingHappensWithoutTableKeyOrRow)
{
    Command(ID_NEWS_NEXT);  // no current news yet
    EXPECT_EQ(view->GetText(), "");
    view->ShowNewsText("kept", "n2");
    news.open = false;
    Command(ID_NEWS_NEXT);
    EXPECT_EQ(view->GetText(), "kept");
    news.open = true;
    // A current key whose row is no longer in the table: the step finds no place to start from, so
    // text and key stay.
    view->ShowNewsText("kept", "gone");
    Command(ID_NEWS_NEXT);
    EXPECT_EQ(view->GetText(), "kept");
    EXPECT_EQ(doc.GetCurrentNews(), "gone");
}

TEST_F(NewsViewerWidget, WordWrapKeepsTextFontAndFocus)
{
    SLogFont font = doc.GetFontDescription();
    // The document's defaults before any settings are applied.
    EXPECT_EQ(font, (SLogFont{"Courier New", 0, 0, 204, 0}));
    font.height = -15;
    doc.ApplyNewsSettings(font, true);
    // The 300 characters in one line are wider than the 400-pixel view, so wrapping really changes
    // the layout.
    view->ShowNewsText(std::string(300, 'x') + "\nline two", "n2");
    view->Edit()->setFocus();
    // Focus arrives through the event loop, so it is awaited rather than checked at once.
    ASSERT_TRUE(test::WaitFor([&] { return view->Edit()->hasFocus(); }));
    const QString text = view->Edit()->toPlainText();
    const QFont before = view->Edit()->font();
    EXPECT_EQ(view->Edit()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Wrap is on from the opening, and its button says so.
    auto* opening = view->ToolBar()->findChild<QAction*>(QString::number(ID_NEWS_WRAP));
    ASSERT_NE(opening, nullptr);
    EXPECT_TRUE(opening->isChecked());

    Command(ID_NEWS_WRAP);
    EXPECT_FALSE(doc.GetWordWrap());
    EXPECT_EQ(view->Edit()->lineWrapMode(), QPlainTextEdit::NoWrap);
    // Text, font and focus are compared with the values taken before the command, since changing
    // the wrap mode must not disturb the reader.
    EXPECT_EQ(view->Edit()->toPlainText(), text);
    EXPECT_EQ(view->Edit()->font(), before);
    // The description's height of -15 becomes a pixel size of 15.
    EXPECT_EQ(view->Edit()->font().pixelSize(), 15);
    EXPECT_TRUE(view->Edit()->hasFocus());
    // Asks for the command's state directly; the tool bar button is checked separately below, and
    // both must follow the document.
    ui::CmdUI ui;
    ui.id = ID_NEWS_WRAP;
    ASSERT_TRUE(view->OnUpdateCmdUI(ui));
    EXPECT_EQ(ui.checked, std::optional<bool>(false));
    auto* button = view->ToolBar()->findChild<QAction*>(QString::number(ID_NEWS_WRAP));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isChecked());

    button->trigger();  // the tool bar's button does the same
    EXPECT_TRUE(doc.GetWordWrap());
    EXPECT_EQ(view->Edit()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(view->Edit()->toPlainText(), text);
    EXPECT_TRUE(view->Edit()->hasFocus());

    doc.SetWordWrap(true);  // unchanged: nothing
    doc.ApplyNewsSettings(font, false);
    EXPECT_EQ(view->Edit()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(NewsViewerWidget, FontCommandTakesTheChosenFaceWithoutEffects)
{
    // Underline is among the effects switched on here, yet it must not reach the edit control.
    // Face, height, weight and charset do.
    fonts.answer = ui::LogFont{"Arial", -16, 700, true, true, true, 204};
    Command(ID_FONT_COLOR);
    ASSERT_EQ(fonts.calls.size(), 1u);
    // The dialog is opened on the font in use, not on an empty one.
    EXPECT_EQ(fonts.calls[0].face, "Courier New");
    EXPECT_EQ(doc.GetFontDescription(), (SLogFont{"Arial", -16, 1, 204, 700}));
    EXPECT_EQ(view->Edit()->font().family(), "Arial");
    EXPECT_EQ(view->Edit()->font().pixelSize(), 16);
    EXPECT_TRUE(view->Edit()->font().bold());
    EXPECT_FALSE(view->Edit()->font().underline());

    fonts.answer.reset();  // cancelled: unchanged
    Command(ID_FONT_COLOR);
    EXPECT_EQ(doc.GetFontDescription().face, "Arial");

    view->ShowNewsText("to print", "n1");
    Command(ID_FILE_PRINT);
    ASSERT_EQ(printer.calls.size(), 1u);
    // The printer gets the text the view shows at that moment.
    EXPECT_EQ(printer.calls[0].text, "to print");
    Command(ID_FILE_PRINT_DIRECT);  // the library's own print command does nothing
    EXPECT_EQ(printer.calls.size(), 1u);
}

}  // namespace
}  // namespace kestra::shell
