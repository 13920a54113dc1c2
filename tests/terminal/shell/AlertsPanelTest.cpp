/*
 * Notices and timer ticks are fed in by hand, and the tests read back the unread list, the labels,
 * the repeat table and the sounds played. The Alerts fixture joins a SpectatorAlerts to a fake
 * engine, sound service and window and to a real SpectatorToolbar. Sounds run on threads of their
 * own, so a test waits through Quiet or WaitFor before it reads what was played. The toolbar tests
 * leave the alerts out and call SetUnread and OnTimer on a panel whose labels were created first.
 */
#include "tests/terminal/shell/PanelTestSupport.h"

#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/AlertNotices.h"
#include "terminal/shell/AlertsToolbar.h"
#include "terminal/shell/NoticeViewerCommand.h"
#include <QLabel>
#include <QToolBar>
#include <map>
#include <mutex>

namespace kestra::shell {
namespace {

using test::WaitFor;

// The alert engine's rules, under its own lock as sound threads need.
class FakeEngine : public ISpectatorEngine {
public:
    void SetRule(int id, SpectatorRuleInfo rule, bool matching = true)
    {
        std::lock_guard g(lock_);
        rules_[id] = std::move(rule);
        matching_[id] = matching;
    }
    void SetMatching(int id, bool matching)
    {
        std::lock_guard g(lock_);
        matching_[id] = matching;
    }
    // Returns a copy, so the caller can go on reading it after the lock is released. An unknown id
    // gives a default rule instead of an error.
    SpectatorRuleInfo GetRule(int id) override
    {
        std::lock_guard g(lock_);
        auto it = rules_.find(id);
        return it == rules_.end() ? SpectatorRuleInfo{} : it->second;
    }
    bool HasMatchedRows(int id) override
    {
        std::lock_guard g(lock_);
        // An id that was never set is added here as false, so an unknown rule counts as having no
        // matching rows.
        return matching_[id];
    }
    void SetSoundPlaying(int id, bool playing) override
    {
        std::lock_guard g(lock_);
        // An unknown id is ignored; using [] here would create a rule that no test has set.
        if (auto it = rules_.find(id); it != rules_.end()) it->second.soundPlaying = playing;
    }
    void LoadRules(const std::string& text) override { loaded = text; }
    std::string loaded;

private:
    std::mutex lock_;  // guards rules_ and matching_
    std::map<int, SpectatorRuleInfo> rules_;
    std::map<int, bool> matching_;
};

class FakeWindow : public IAlertWindow {
public:
    bool foreground = true;
    int flashes = 0;
    int viewerOpened = 0;
    bool IsForeground() const override { return foreground; }
    void FlashOnce() override { ++flashes; }
    void OpenNoticeViewer() override { ++viewerOpened; }
};

NoticeRecord Notice(int rule, std::string title, std::string text = "text")
{
    NoticeRecord n;
    n.ruleId = rule;
    n.title = std::move(title);
    n.text = std::move(text);
    return n;
}

// A repeat of 0 minutes means that the rule sounds for its notice and never again on the timer. An
// empty file name leaves the choice of sound to the options.
SpectatorRuleInfo SoundRule(int repeatMinutes = 0, std::string file = "rule.wav")
{
    SpectatorRuleInfo r;
    r.soundOn = true;
    r.soundFile = std::move(file);
    r.repeatMinutes = repeatMinutes;
    return r;
}

// The alerts object holds raw pointers to the members above it, so it is declared last and goes
// first. The options are fetched through a lambda on each request, which lets a test change them
// after construction.
struct Alerts {
    FakeEngine engine;
    ui::testing::FakeSoundService sounds;
    FakeWindow window;
    QToolBar bar;
    SpectatorToolbar panel;
    SpectatorOptions options;
    std::unique_ptr<SpectatorAlerts> alerts;

    Alerts()
    {
        panel.CreateLabels(bar);
        alerts = std::make_unique<SpectatorAlerts>(
            SpectatorAlerts::Services{&engine, &sounds, &panel, &window, [this] { return options; }});
    }
    ~Alerts()
    {
        // A test that stops early at a failed ASSERT may leave sounds blocked; releasing them lets
        // their threads end before the alerts object is destroyed.
        sounds.Release();
        alerts.reset();
    }
    // Waits until every sound thread started so far has ended.
    bool Quiet()
    {
        // Threads that have ended are joined on each poll until none is counted. A sound that is
        // still blocked keeps the count above 0, so release or stop it before calling this.
        return WaitFor([&] {
            alerts->JoinEndedSoundThreads();
            return alerts->SoundThreadCount() == 0;
        });
    }
};

// What the title label shows of a title: whole when it fits its place,
// else what fits of it followed by "…"; in either case within the place.
::testing::AssertionResult FitsAsShown(const QLabel& label, const std::string& cut)
{
    const QString text = label.text();
    // Titles are held in cp1251, one byte to a character, while the label holds Unicode; both
    // sides must be converted before they are compared.
    const QString whole = QString::fromStdString(cp1251::ToUtf8(cut));
    const int room = label.contentsRect().width();
    if (label.fontMetrics().horizontalAdvance(text) > room)
        return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" is wider than its place, " << room;
    if (label.fontMetrics().horizontalAdvance(whole) <= room) {
        if (text == whole) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" where it fits whole";
    }
    // Taking off the one-character "…" must leave a beginning of the title: "abc…" passes for
    // "abcdef", "abd…" does not. This mark is separate from the three dots that CutNoticeTitle
    // adds.
    if (!text.endsWith(QChar(0x2026)) || !whole.startsWith(text.chopped(1)))
        return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" does not end in \"…\"";
    return ::testing::AssertionSuccess();
}

TEST(AlertsPanel, TitleIsCutAt28CharactersAndWholeInTheToolTip)
{
    const std::string t28(28, 'a');
    const std::string t29 = std::string(28, 'b') + "c";
    // In cp1251 the 29 characters are 29 bytes, so cutting at byte 28 cannot split a letter. In
    // UTF-8 each Cyrillic letter would take two bytes.
    const std::string cyr29 = W("Оповещение по правилу номер 1");  // 29 characters
    ASSERT_EQ(cyr29.size(), 29u);
    struct Case {
        // The title given and the text expected: 28 characters stay whole, 29 become the first 28
        // and "...", 31 in all. The empty title is passed as a real string, not as null.
        std::string title, shown;
    } cases[] = {{t28, t28}, {t29, std::string(28, 'b') + "..."}, {cyr29, cyr29.substr(0, 28) + "..."}, {"", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(CutNoticeTitle(c.title), c.shown);
        // Each case needs a new panel, because a second SetUnread with the same count of 1 would
        // be ignored and leave the earlier title.
        QToolBar bar;
        SpectatorToolbar panel;
        panel.CreateLabels(bar);
        panel.SetUnread(1, &c.title);
        // Display() keeps the title as cut by the 28-character rule; the label may show less of it
        // when the font is wide.
        EXPECT_EQ(panel.Display().titleText, c.shown);
        EXPECT_TRUE(FitsAsShown(*panel.TitleLabel(), c.shown));
        EXPECT_EQ(panel.TitleLabel()->toolTip().toStdString(), cp1251::ToUtf8(c.title));
    }
}

// A title of 27 letters is not cut by the rule, but is wider than the place
// in the panel's font: it ends in "…" where the place ends, whole in the tip.
TEST(AlertsPanel, ATitleWiderThanItsPlaceEndsInAnEllipsis)
{
    const std::string title = W("Заявка на покупку Кестра ао");
    ASSERT_EQ(title.size(), 27u);
    QToolBar bar;
    SpectatorToolbar panel;
    panel.CreateLabels(bar);
    QLabel& label = *panel.TitleLabel();
    // Widths depend on the font of the machine, so this checks first that the title really is too
    // wide; otherwise the ellipsis below would be missing for another reason.
    ASSERT_GT(label.fontMetrics().horizontalAdvance(QString::fromStdString(cp1251::ToUtf8(title))),
              label.contentsRect().width())
        << "the title fits its place in this font";
    panel.SetUnread(1, &title);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    EXPECT_TRUE(FitsAsShown(label, title));
    EXPECT_EQ(label.toolTip().toStdString(), cp1251::ToUtf8(title));
}

// The unread count shows whole however many notices came (a burst of 1,029,
// and more): its label widens to the digits, and goes back to its place's
// width when the count is small again.
TEST(AlertsPanel, TheUnreadCountShowsWholeAtFourDigitsAndMore)
{
    QToolBar bar;
    SpectatorToolbar panel;
    panel.CreateLabels(bar);
    QLabel& label = *panel.CountLabel();
    // Taken before any count is shown, as the width that the label must come back to after the
    // seven digits of 1234567.
    const int place = label.width();
    for (const int count : {1, 99, 999, 1029, 65535, 1234567}) {
        panel.SetUnread(count, nullptr);
        const QString digits = QString::number(count);
        EXPECT_EQ(label.text(), digits);
        EXPECT_GE(label.contentsRect().width(), label.fontMetrics().horizontalAdvance(digits)) << count;
    }
    panel.SetUnread(0, nullptr);
    panel.SetUnread(2, nullptr);
    EXPECT_EQ(label.width(), place);
}

TEST(AlertsPanel, CountTitleAndBlinkingFollowTheUnreadCount)
{
    QToolBar bar;
    SpectatorToolbar panel;
    panel.CreateLabels(bar);
    EXPECT_EQ(panel.TitleLabel()->text(), QString::fromUtf8("Оповещения"));
    EXPECT_FALSE(panel.IsBlinkTimerRunning());

    const std::string first = "first", second = "second";
    panel.SetUnread(1, &first);
    EXPECT_EQ(panel.CountLabel()->text(), "1");
    EXPECT_TRUE(panel.CountLabel()->isEnabled());
    EXPECT_TRUE(panel.IsBlinkTimerRunning());
    // The timer's handler is called directly, so the blinking is stepped without an event loop:
    // image 4 on the first tick, 0 on the second.
    panel.OnTimer(kBlinkTimer);
    EXPECT_EQ(panel.Display().buttonImage, 4);
    panel.OnTimer(kBlinkTimer);
    EXPECT_EQ(panel.Display().buttonImage, 0);
    panel.OnTimer(kBlinkTimer);

    panel.SetUnread(2, &second);
    EXPECT_EQ(panel.CountLabel()->text(), "2");
    EXPECT_EQ(panel.TitleLabel()->text(), "second");
    panel.SetUnread(2, &first);  // the same count changes nothing
    EXPECT_EQ(panel.TitleLabel()->text(), "second");
    panel.SetUnread(3, nullptr);  // no title: the last one stays
    EXPECT_EQ(panel.TitleLabel()->text(), "second");

    // Log-out: the caption, an empty count and a still button.
    panel.SetUnread(0, nullptr);
    EXPECT_EQ(panel.TitleLabel()->text(), QString::fromUtf8("Оповещения"));
    EXPECT_EQ(panel.TitleLabel()->toolTip(), QString::fromUtf8("Оповещения"));
    EXPECT_EQ(panel.CountLabel()->text(), "");
    EXPECT_FALSE(panel.CountLabel()->isEnabled());
    EXPECT_FALSE(panel.IsBlinkTimerRunning());
    EXPECT_EQ(panel.Display().buttonImage, 0);
}

TEST(AlertNotices, NoticeIsListedCountedFlashedAndSounded)
{
    Alerts a;
    a.engine.SetRule(1, SoundRule());
    a.engine.SetRule(2, SpectatorRuleInfo{});  // no sound
    // The first notice arrives with the window in the background and the second in the foreground,
    // so a single flash shows that only the background one asks for attention.
    a.window.foreground = false;
    a.alerts->OnNotice(Notice(1, "title one", "text one"));
    a.window.foreground = true;
    a.alerts->OnNotice(Notice(2, "title two", "text two"));
    // The sound is played on another thread; reading Played() without this wait could find it
    // still empty.
    ASSERT_TRUE(a.Quiet());
    EXPECT_EQ(a.alerts->Unread(), (std::vector<std::string>{"text one", "text two"}));
    EXPECT_EQ(a.panel.Display().shownCount, 2);
    EXPECT_EQ(a.panel.Display().titleText, "title two");
    EXPECT_EQ(a.window.flashes, 1);
    EXPECT_EQ(a.window.viewerOpened, 0);
    EXPECT_EQ(a.sounds.Played(), (std::vector<std::string>{"rule.wav"}));
    // Pairs of rule id and stored tick. No repeat tick has passed yet, so both notices store 0 +
    // 1. The rule without sound is listed too.
    EXPECT_EQ(a.alerts->RepeatTable(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
    EXPECT_TRUE(a.alerts->UpdateShowUnread());

    a.options.showWindowOnAlert = true;
    // As the main frame hands it over: the record with the message.
    a.alerts->OnNotice(std::make_unique<NoticeRecord>(Notice(2, "again")));
    EXPECT_EQ(a.alerts->Unread().size(), 3u);
    EXPECT_EQ(a.window.viewerOpened, 1);
    EXPECT_EQ(a.alerts->RepeatTable().size(), 2u);  // the pair was updated, not added

    a.alerts->LoadRules("rules text");
    EXPECT_EQ(a.engine.loaded, "rules text");

    a.alerts->ClearUnreadAlerts();
    EXPECT_TRUE(a.alerts->Unread().empty());
    EXPECT_TRUE(a.alerts->RepeatTable().empty());
    EXPECT_TRUE(a.alerts->SoundsStopped());
    EXPECT_EQ(a.panel.Display().titleText, NoticesCaption());
    EXPECT_FALSE(a.alerts->UpdateShowUnread());
}

TEST(AlertNotices, SoundComesFromTheRuleThenSoundPathThenTheBuiltInWave)
{
    struct Case {
        std::string ruleFile, soundPath, played;
        // The last two fields default to true, so the first three rows vary the source alone. An
        // empty "played" stands for no sound at all, and "<memory>" is what the sound service
        // records for a wave played from memory.
        bool soundOn = true, playOption = true;
    } cases[] = {
        {"rule.wav", "path.wav", "rule.wav"}, {"", "path.wav", "path.wav"}, {"", "", "<memory>"},
        {"rule.wav", "", "", false, true},  // the rule's sound is off
        {"rule.wav", "", "", true, false},  // "PlaySoundOnAlert" is off
    };
    for (const Case& c : cases) {
        Alerts a;
        SpectatorRuleInfo rule = SoundRule(0, c.ruleFile);
        rule.soundOn = c.soundOn;
        a.engine.SetRule(7, rule);
        a.options.soundPath = c.soundPath;
        a.options.playSoundOnAlert = c.playOption;
        a.alerts->OnNotice(Notice(7, "t"));
        ASSERT_TRUE(a.Quiet());
        auto played = a.sounds.Played();
        EXPECT_EQ(played, c.played.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.played})
            << c.ruleFile << "|" << c.soundPath;
        // The engine's playing mark must be down again once the threads are gone, also in the
        // cases where no sound was played.
        EXPECT_FALSE(a.engine.GetRule(7).soundPlaying);
    }
    // The built-in wave is a wave file of our own.
    auto wave = BuiltInAlertWave();
    // A plain PCM wave header takes 44 bytes, so a longer one has samples after it. "RIFF" stands
    // at byte 0 and "WAVE" at byte 8, after the four-byte size.
    ASSERT_GT(wave.size(), 44u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(wave.data()), 4), "RIFF");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(wave.data()) + 8, 4), "WAVE");
}

TEST(AlertNotices, RuleRepeatsEveryIntervalWhileItMatches)
{
    Alerts a;
    a.engine.SetRule(1, SoundRule(2));
    a.engine.SetRule(2, SoundRule(0));  // never repeats
    a.alerts->OnNotice(Notice(1, "t"));
    a.alerts->OnNotice(Notice(2, "t"));
    ASSERT_TRUE(a.Quiet());
    std::vector<int> soundTicks;
    // The notice stores 1, so the first repeat falls at 1 + 8 = 9 and the next at 9 + 8 = 17. A
    // third would be due at 25, and running to 26 shows that it stays away after the matches end
    // at 20.
    for (int tick = 1; tick <= 26; ++tick) {
        std::size_t before = a.sounds.Played().size();
        if (tick == 20) a.engine.SetMatching(1, false);  // no matching rows: the rule leaves the table
        a.alerts->OnRepeatTimer();
        // Waiting within the loop ties a sound to the tick that started it; otherwise a late
        // thread could be counted under the next one.
        ASSERT_TRUE(a.Quiet());
        if (a.sounds.Played().size() > before) soundTicks.push_back(tick);
    }
    // The notice stores tick + 1, and 8 x 15000 / 60000 = 2 minutes.
    EXPECT_EQ(soundTicks, (std::vector<int>{9, 17}));
    EXPECT_EQ(a.alerts->RepeatTable(), (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(a.alerts->AlertTick(), 26);

    // With "PlaySoundOnAlert" off the ticks only count.
    a.options.playSoundOnAlert = false;
    // Rule 2 no longer matches, yet it is still in the table afterwards: with the option off, the
    // tick does not look through the table.
    a.engine.SetMatching(2, false);
    a.alerts->OnRepeatTimer();
    EXPECT_EQ(a.alerts->AlertTick(), 27);
    EXPECT_EQ(a.alerts->RepeatTable().size(), 1u);
}

TEST(AlertSounds, SixthSoundIsSkippedWhileFivePlay)
{
    Alerts a;
    // Blocked sounds stay in play until Release, which keeps five slots taken while the sixth
    // notice comes in.
    a.sounds.SetBlocking(true);
    for (int rule = 1; rule <= 6; ++rule) {
        std::string file = std::to_string(rule);
        file += ".wav";
        a.engine.SetRule(rule, SoundRule(0, file));
        a.alerts->OnNotice(Notice(rule, "t"));
    }
    // The threads start in their own time, so both numbers are waited for together. Which of the
    // six is skipped is left open.
    ASSERT_TRUE(WaitFor([&] { return a.alerts->SoundsSkipped() == 1 && a.sounds.Playing() == 5; }));
    EXPECT_EQ(a.alerts->SoundThreadsRunning(), 5);
    EXPECT_EQ(a.sounds.Skipped(), 0);  // skipped before it reached the sound service
    a.sounds.Release();
    ASSERT_TRUE(a.Quiet());
    EXPECT_EQ(a.alerts->SoundThreadsRunning(), 0);
    EXPECT_EQ(a.sounds.Played().size(), 5u);
}

// The unread-notice viewer's view, as the alert windows will provide it.
class FakeViewer : public ui::View, public INoticeViewer {
public:
    // Points at the alerts' own list and does not copy it, so the list must outlive the view's use
    // of it. Null means that no messages were given yet.
    const std::vector<std::string>* list = nullptr;
    int shownAgain = 0;
    bool HasMessages() const override { return list != nullptr; }
    void SetMessages(const std::vector<std::string>* unread) override { list = unread; }
    void ShowCurrent() override { ++shownAgain; }
};

TEST(AlertSounds, ViewingNoticesStopsSoundsUntilTheNextNotice)
{
    Alerts a;
    ui::MainFrame main;
    std::unique_ptr<ui::DocTemplate> viewer = MakeNotificationsTemplate([] { return new FakeViewer; }, {});
    a.sounds.SetBlocking(true);
    a.engine.SetRule(1, SoundRule(1));
    a.engine.SetRule(2, SoundRule(0, "two.wav"));
    a.alerts->OnNotice(Notice(1, "t", "first"));
    ASSERT_TRUE(WaitFor([&] { return a.sounds.Playing() == 1; }));

    auto* view = dynamic_cast<FakeViewer*>(ShowUnreadNotices(*a.alerts, viewer.get(), main));
    ASSERT_NE(view, nullptr);
    // The addresses are compared, not the contents: the viewer must look at the live list, where
    // later notices are added.
    EXPECT_EQ(view->list, &a.alerts->Unread());
    EXPECT_EQ(view->GetDocument()->GetTitle(), W("Непрочитанные оповещения"));
    // Blocking is still on, so the sound can end here only by being stopped, not by playing out.
    ASSERT_TRUE(WaitFor([&] { return a.sounds.Playing() == 0; }));  // the playing sound stopped
    ASSERT_TRUE(a.Quiet());

    // Repeats while stopped end at once; the viewer is brought forward, not reopened.
    for (int i = 0; i < 5; ++i)
        a.alerts->OnRepeatTimer();
    ASSERT_TRUE(a.Quiet());
    EXPECT_EQ(ShowUnreadNotices(*a.alerts, viewer.get(), main), view);
    EXPECT_EQ(view->shownAgain, 1);
    EXPECT_EQ(viewer->Documents().size(), 1u);

    a.alerts->OnNotice(Notice(2, "t", "second"));  // the next notice lets sounds play again
    EXPECT_FALSE(a.alerts->SoundsStopped());
    ASSERT_TRUE(WaitFor([&] { return a.sounds.Playing() == 1; }));
    // Viewing stops the sounds but leaves the list alone, so "first" is still there beside
    // "second".
    EXPECT_EQ(a.alerts->Unread().size(), 2u);
    a.sounds.Release();
    ASSERT_TRUE(a.Quiet());
    // The view still points into the list held by a.alerts, so its document is closed while that
    // list exists.
    viewer->CloseAllDocuments();
}

}  // namespace
}  // namespace kestra::shell
