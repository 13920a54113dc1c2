/*
 * Checks the services through which the program reaches the user and the desktop: message boxes,
 * file dialogs, web addresses, fonts, sounds and the status bar. The fakes answer from a script
 * and record their calls, while the Qt classes are built for real and then inspected. Texts go in
 * through W and are compared on the Qt side with UTF-8 literals, so the conversion is tested along
 * the way. The sound tests turn on slots: a play takes one, gives it back at its end, and is
 * skipped when none is free.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/Sound.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/testing/FakeServices.h"
#include "tests/common/TestSupport.h"
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <thread>

namespace kestra::ui {
namespace {

using testing::FakeFileDialogService;
using testing::FakeMessageBoxService;
using testing::FakeSoundService;

TEST(FakeMessageBox, RecordsEachCallAndAnswersFromTheScript)
{
    FakeMessageBoxService boxes;
    boxes.Script(IDNO);
    // Arguments left out of the calls below take the defaults declared by this type, since default
    // arguments follow the static type.
    MessageBoxService& service = boxes;
    EXPECT_EQ(service.Show(W("Продолжить попытки подключения?"), "", MbIcon::Question, MbButtons::YesNo), IDNO);
    // Script empty: the default button, else the first one.
    EXPECT_EQ(service.Show("b", "cap", MbIcon::Warning, MbButtons::YesNoCancel, IDCANCEL), IDCANCEL);
    // No default button is named and the script is used up, so the answer is the first button, OK.
    EXPECT_EQ(service.Show("c", "cap", MbIcon::Error), IDOK);
    ASSERT_EQ(boxes.calls.size(), 3u);
    EXPECT_EQ(boxes.calls[0].text, W("Продолжить попытки подключения?"));
    EXPECT_EQ(boxes.calls[0].icon, MbIcon::Question);
    EXPECT_EQ(boxes.calls[0].buttons, MbButtons::YesNo);
    EXPECT_EQ(boxes.calls[1].defaultButton, IDCANCEL);
    EXPECT_EQ(boxes.calls[2].icon, MbIcon::Error);
}

TEST(FakeFileDialog, RecordsRequestsAndAnswersPathsOrCancel)
{
    FakeFileDialogService files;
    files.Script("/data/orders.txt");
    FileDialogRequest r;
    r.filter = W("Заявки|*.txt;*.tri;*.fli||");
    r.defaultExt = "txt";
    EXPECT_EQ(files.Choose(r), "/data/orders.txt");
    // The single scripted path is spent, so this call is answered as a cancel. The request is
    // recorded all the same.
    EXPECT_EQ(files.Choose(r), std::nullopt);
    ASSERT_EQ(files.calls.size(), 2u);
    EXPECT_EQ(files.calls[0].filter, W("Заявки|*.txt;*.tri;*.fli||"));
    EXPECT_EQ(files.calls[0].defaultExt, "txt");
}

TEST(QtMessageBox, BoxCarriesTextsButtonsDefaultAndCheckBox)
{
    MessageBoxRequest r;
    r.text = W("Удалить?");
    r.caption = W("Терминал");
    r.icon = MbIcon::Warning;
    r.buttons = MbButtons::YesNoCancel;
    r.defaultButton = IDNO;
    r.checkText = W("Больше не спрашивать");
    r.checked = true;
    // Make returns the box without running it, so its parts can be read and its buttons clicked
    // with no event loop.
    auto box = QtMessageBoxService::Make(r);
    EXPECT_EQ(box->text().toStdString(), "Удалить?");
    EXPECT_EQ(box->windowTitle().toStdString(), "Терминал");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->buttons().size(), 3);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    ASSERT_NE(box->checkBox(), nullptr);
    EXPECT_EQ(box->checkBox()->text().toStdString(), "Больше не спрашивать");
    EXPECT_TRUE(box->checkBox()->isChecked());
    box->button(QMessageBox::Cancel)->click();
    // ResultOf gets nothing but the box, so it reads the answer from the button clicked there.
    EXPECT_EQ(QtMessageBoxService::ResultOf(*box), IDCANCEL);
}

// The program's boxes name their buttons as on the system the program was
// made for, with or without the toolkit's own translation.
TEST(QtMessageBox, ButtonsReadInRussian)
{
    struct Case {
        MbButtons buttons;
        std::vector<std::pair<QMessageBox::StandardButton, const char*>> texts;
    } cases[] = {
        {MbButtons::Ok, {{QMessageBox::Ok, "OK"}}},
        {MbButtons::OkCancel, {{QMessageBox::Ok, "OK"}, {QMessageBox::Cancel, "Отмена"}}},
        {MbButtons::YesNo, {{QMessageBox::Yes, "Да"}, {QMessageBox::No, "Нет"}}},
        {MbButtons::YesNoCancel, {{QMessageBox::Yes, "Да"}, {QMessageBox::No, "Нет"}, {QMessageBox::Cancel, "Отмена"}}},
        {MbButtons::RetryCancel, {{QMessageBox::Retry, "Повтор"}, {QMessageBox::Cancel, "Отмена"}}},
    };
    for (const Case& c : cases) {
        MessageBoxRequest r;
        r.buttons = c.buttons;
        auto box = QtMessageBoxService::Make(r);
        // The count is compared as well, since the loop below would not notice an extra button.
        ASSERT_EQ(box->buttons().size(), static_cast<qsizetype>(c.texts.size()));
        for (const auto& [button, text] : c.texts)
            EXPECT_EQ(box->button(button)->text().toStdString(), text);
    }
}

// A box that names rows names as many as fit on the screen with its
// buttons, and one more would not fit: with names a line each, names too
// long for one line, and names that share lines.
TEST(QtMessageBox, NamesAsManyRowsAsFitOnTheScreenWithItsButtons)
{
    struct Case {
        const char* what;
        std::string separator, tail;  // between two names, before "и ещё N"
        std::string name;             // of each row, its number after it
        // SIZE_MAX lengthens no row, 0 lengthens every row, and 2 leaves the first two short.
        std::size_t longer;           // the rows from this one on are named at length
    } cases[] = {
        {"a line each", "\n", "\n", W("Заявка №"), SIZE_MAX},
        {"each too long for a line", "\n", "\n", W("Заявка №"), 0},
        {"the first ones a line each, the others too long for a line", "\n", "\n", W("Заявка №"), 2},
        {"sharing lines", ", ", " ", W("№"), SIZE_MAX},
    };
    // Far more rows than a screen can hold, so some are always left for the closing count.
    constexpr std::size_t kRows = 100000;
    // What a window system's frame adds above a box, at most.
    constexpr int kTitleBar = 64;
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().height();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxRequest r;
        r.icon = MbIcon::Question;
        r.buttons = MbButtons::YesNo;
        r.named = kRows;
        // Writes the whole text for a given number of named rows. In the first case, 2 rows give
        // the question, a line for 900001, a line for 900002 and a last line that counts the other
        // 99998. With 0 rows the tail is left out too.
        r.namedText = [&c](std::size_t shown) {
            std::string text = W("Возможно снять только 74980 из 99980 выбранных заявок. Продолжить?") + "\n";
            for (std::size_t i = 0; i < shown; ++i)
                text += (i ? c.separator : std::string()) + c.name + std::to_string(900001 + i) +
                        (i >= c.longer ? W(", которую снимут вместе со всеми другими выбранными заявками этого "
                                           "окна, если трейдер ответит «Да» на этот вопрос")
                                       : std::string());
            return text + (shown ? c.tail : std::string()) + W("и ещё ") + std::to_string(kRows - shown);
        };
        auto box = QtMessageBoxService::Make(r);
        const std::string text = cp1251::FromUtf8(box->text().toStdString());
        // The text ends in the count of rows not named, so the number after the last blank tells
        // what Make chose: a rest of 99980 means that 20 rows are named.
        const std::size_t rest = std::stoul(text.substr(text.rfind(' ') + 1));
        ASSERT_LT(rest, kRows);
        const std::size_t shown = kRows - rest;
        // The text must be exactly what namedText gives for that number, not a longer text cut
        // short.
        EXPECT_EQ(text, r.namedText(shown));
        // Shown first, so that the layout has settled the height before it is read.
        box->show();
        EXPECT_LE(box->height() + kTitleBar, screen) << shown << " rows: the buttons below the screen";
        // Settled fixes the number of rows at one more than Make chose, so this box is not fitted
        // to the screen again.
        auto more = QtMessageBoxService::Make(Settled(r, shown + 1));
        more->show();
        EXPECT_GT(more->height() + kTitleBar, screen) << shown + 1 << " rows would fit too";
    }
}

TEST(FileFilter, ConvertsPairsToQtFilters)
{
    // The input alternates names and patterns, divided by bars and closed by a double bar.
    // Semicolons between patterns become blanks, and pairs are joined by two semicolons. A name
    // that already shows its pattern still gets it added, as in the second case.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Orders|*.txt;*.tri;*.fli||", "Orders (*.txt *.tri *.fli)"},
        {"Text (*.csv)|*.csv|All files|*.*||", "Text (*.csv) (*.csv);;All files (*.*)"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(ConvertFileFilter(c.in), c.out) << c.in;
}

TEST(Shell, OnlyWebAddressesAreOpened)
{
    EXPECT_TRUE(IsWebAddress("http://example.org/"));
    // The scheme is matched whatever its case.
    EXPECT_TRUE(IsWebAddress("HTTPS://example.org/"));
    EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(IsWebAddress("javascript:alert(1)"));
    // A scheme with no host after it is not an address.
    EXPECT_FALSE(IsWebAddress("http://"));
    QtShellService shell;
    // OpenUrl makes the same test itself and reports the refusal, so a caller need not ask first.
    EXPECT_FALSE(shell.OpenUrl("file:///etc/passwd"));
}

TEST(Fonts, LogFontSurvivesTheTripThroughQt)
{
    LogFont f{W("Courier New"), -13, 700, true, false, false, 204};
    // The last field, 204, is handed in again and so is not taken from the QFont. The height must
    // come back as -13, although Qt is given the pixel size 13.
    LogFont back = FromQFont(ToQFont(f), 204);
    EXPECT_EQ(back, f);
}

// A font's height of either sign, from a stored file or a chart, is drawn
// at most as tall as the settings keep a font (683 pixels).
TEST(Fonts, AHeightOfAnySizeIsDrawnWithinTheTallestStoredFont)
{
    // The sign is dropped and the size capped: -13 gives 13, and -684 gives 683. INT_MIN has no
    // positive counterpart in an int, so negating it before the cap would overflow.
    struct Case {
        int height;
        int pixels;
    } const cases[] = {
        {INT_MIN, 683}, {-5000, 683}, {-684, 683}, {-683, 683},    {-13, 13},
        {13, 13},       {683, 683},   {684, 683},  {INT_MAX, 683},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        LogFont f{W("Courier New"), c.height, 400, false, false, false, 204};
        EXPECT_EQ(ToQFont(f).pixelSize(), c.pixels);
    }
}

TEST(Sound, AtMostFiveSoundsPlayAtOnceTheSixthIsSkipped)
{
    FakeSoundService sound;
    // A blocking play holds its slot until Release, which keeps all five running at once.
    sound.SetBlocking(true);
    std::vector<std::thread> players;
    std::atomic<int> played{0};
    for (int i = 0; i < 5; ++i)
        players.emplace_back([&, i] { played += sound.PlayFile("alert" + std::to_string(i) + ".wav"); });
    // The deadline keeps the test from spinning for ever if a play does not start.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sound.Playing() < 5 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(sound.Playing(), 5);
    // Runs on the test's own thread: a skipped play has to return at once, not wait for a slot.
    EXPECT_FALSE(sound.PlayFile("sixth.wav"));
    EXPECT_EQ(sound.Skipped(), 1);

    // Set from the start. It serves the last play, which would otherwise block with nobody left to
    // release it.
    std::atomic<bool> stop{true};
    sound.Release();
    for (auto& t : players)
        t.join();
    EXPECT_EQ(played.load(), 5);
    EXPECT_EQ(sound.Playing(), 0);
    sound.SetBlocking(true);
    EXPECT_TRUE(sound.PlayFile("after.wav", &stop)) << "a stopped play returns at once";
    // Five alerts and the last play; the skipped sound is not recorded among those played.
    EXPECT_EQ(sound.Played().size(), 6u);
}

TEST(StatusBar, PanesAreAddressedByIndexAndHostControls)
{
    StatusBar bar;
    // Two panes share the id 132, so an id alone could not tell them apart; the calls below use
    // the index.
    bar.SetPanes({{101, 0, true}, {132, 200}, {132, 50}});
    // Inserting at the front moves the others up by one: 101 is now at index 1, and the two panes
    // 132 are at 2 and 3.
    bar.InsertPane(0, {200, 10, false, true});
    bar.SetPaneText(1, W("Нет новых сообщений."));
    bar.SetPaneText(3, "12:00:00");
    EXPECT_EQ(bar.PaneCount(), 4u);
    EXPECT_EQ(bar.Pane(0).id, 200u);
    EXPECT_EQ(bar.PaneText(3), "12:00:00");
    EXPECT_EQ(qobject_cast<QLabel*>(bar.PaneWidget(1))->text().toStdString(), "Нет новых сообщений.");
    auto* icon = new QLabel;
    bar.HostWidget(0, icon);
    EXPECT_EQ(bar.PaneWidget(0), icon);
    // The hosted widget takes the width of its pane, 10 as given to InsertPane.
    EXPECT_EQ(icon->width(), 10);
}

}  // namespace
}  // namespace kestra::ui

namespace kestra::ui {
namespace {

TEST(SdlSound, UnplayableSoundsFailWithoutBlocking)
{
    SdlSoundService sound;
    // Four bytes are too few even for the header of a wave.
    const std::uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_FALSE(sound.PlayMemory(junk));
    EXPECT_FALSE(sound.PlayFile("/nonexistent/alert.wav"));
}

// A 16-bit mono PCM wave of a few silent samples.
std::string SilentWave()
{
    // Writes a number with its low byte first, as the wave format wants: 22050 is 0x5622, so four
    // bytes come out as 22 56 00 00.
    const auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    // 64 zero bytes, which make 32 samples of 2 bytes.
    const std::string samples(64, '\0');
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data header and 64 of samples, 100 in all. The byte rate 44100 is 22050 samples of 2 bytes,
    // and it must be changed along with the sample rate.
    return "RIFF" + le(36 + static_cast<std::uint32_t>(samples.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
           le(1, 2) + le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2) + "data" +
           le(static_cast<std::uint32_t>(samples.size()), 4) + samples;
}

// The sound path is text, as the settings page stores it: a file in a
// folder named in Cyrillic plays.
TEST(SdlSound, AFileOfACyrillicFolderPlays)
{
    kestra::test::TempDir dir;
    std::filesystem::create_directories(dir / "Документы");
    // The file is created through a filesystem path but played by its text, so the play succeeds
    // only if the text is turned back into the same path.
    kestra::test::WriteFile(dir / "Документы" / "звук.wav", SilentWave());
    SdlSoundService sound;
    EXPECT_TRUE(sound.PlayFile(kestra::platform::PathText(dir.path()) + W("/Документы/звук.wav")));
}

TEST(SoundLimiter, SlotsAreCountedAndReturned)
{
    SoundLimiter limiter(2);
    auto a = limiter.TryAcquire();
    auto b = limiter.TryAcquire();
    EXPECT_TRUE(a && b);
    EXPECT_FALSE(limiter.TryAcquire());
    {
        // A move hands the slot over without freeing it or taking another, so the count stays at
        // 2. The slot is returned when this block ends.
        auto moved = std::move(a);
        EXPECT_EQ(limiter.Playing(), 2);
    }
    // The slot left is the one held by b; a was emptied by the move and no longer counts.
    EXPECT_EQ(limiter.Playing(), 1);
    EXPECT_TRUE(limiter.TryAcquire());
}

}  // namespace
}  // namespace kestra::ui
