// Every list of every order form in the terminal as main puts it together,
// for a client and for a firm's staff member, kept open across reconnects of
// the trading double whose reference answer changes underneath it: a new
// instrument, client and account come first and the rest come in reverse
// order; at the next reconnect the new ones are gone again. What the double
// receives is exactly what the form and its confirmation show:
//  (a) the choices made before the reconnect, sent after it;
//  (b) other entries chosen after it;
//  (c) nothing for an entry whose row is gone, with the form naming it.
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <utility>

#include "tests/terminal/orderforms/ReferenceReloadsOnDouble.h"

namespace kestra::orderforms::reloads {
namespace {

struct ReconnectSweep : ReferenceReloadsOnDouble {
    bool OpensOrderTables() const override { return true; }
};

// The last lines of a list, each on a line of its own, cut to a line's width.
std::string Tail(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
        out += "\n  " + lines[i].substr(0, 100);
    return out;
}

template <class Fixture>
struct Sweep {
    explicit Sweep(Fixture& fixture) : f(fixture) {}
    Fixture& f;
    std::string where;
    OrderFormWidget* form = nullptr;
    std::string formClass;
    std::vector<ListUnderTest> lists;
    std::vector<std::string> confirmed;  // the confirmation's lines of the last send

    QComboBox* Combo(const ListUnderTest& list) const { return form->template Control<QComboBox>(list.id); }
    bool Listed(const ListUnderTest& list) const
    {
        QComboBox* combo = Combo(list);
        return combo && combo->isVisible() && combo->count() > 0;
    }
    // A list the trader can choose in now.
    bool Choosable(const ListUnderTest& list) const { return Listed(list) && Combo(list)->isEnabled(); }
    void Choose(const ListUnderTest& list, const std::string& text)
    {
        QComboBox* combo = Combo(list);
        const auto texts = Texts(combo);
        const auto at = std::find(texts.begin(), texts.end(), text);
        ASSERT_NE(at, texts.end()) << where << ": no entry " << text;
        ui::testing::Choose(*form, list.id, static_cast<int>(at - texts.begin()));
        ASSERT_EQ(Shown(combo), text) << where;
    }
    int SendButton() const { return SendButtonOf(formClass); }
    bool SendEnabled() const
    {
        auto* send = form->template Control<QPushButton>(SendButton());
        return send && send->isEnabled();
    }
    // The form's lists and edits, for a failure's message.
    std::string State() const
    {
        std::string out;
        for (QComboBox* c : form->template findChildren<QComboBox*>())
            if (c->isVisible())
                out += "\n list " + c->objectName().toStdString() + " = " + c->currentText().toStdString() + " (" +
                       std::to_string(c->currentIndex()) + "/" + std::to_string(c->count()) + ")";
        for (QLineEdit* e : form->template findChildren<QLineEdit*>())
            if (e->isVisible() && !qobject_cast<QComboBox*>(e->parentWidget()))
                out += "\n edit " + e->objectName().toStdString() + " = " + e->text().toStdString() +
                       (e->isEnabled() ? "" : " (disabled)");
        return out;
    }
    std::string Problem() const { return ProblemLine(*form); }

    // Sends what the form shows and checks that the double read exactly
    // that: each list's entry in its field, and the confirmation named the
    // instrument as the form did.
    void SendShown()
    {
        if (!SendsFromItsLists(formClass)) return;
        std::map<int, std::string> shown;
        for (const ListUnderTest& list : lists)
            if (Listed(list)) shown[list.id] = Shown(Combo(list));
        ASSERT_TRUE(SendEnabled()) << where << ": " << Problem() << State();
        const std::size_t before = ReceivedCount(*f.group);
        EXPECT_EQ(before, f.expected) << where << ": something was sent for an entry that was gone";
        ConfirmationAnswer answer(f.script, *form, formClass);
        ui::testing::Click(*form, SendButton());
        const bool opened = answer.Done();
        confirmed = answer.Lines();
        ASSERT_TRUE(opened) << where << ": no confirmation opened"
                            << (f.boxes.calls.empty() ? std::string() : ": " + f.boxes.calls.back().text)
                            << "\nthe journal's last lines:" << Tail(f.Journal())
                            << "\nthe double's last commands:" << Tail(f.server->CommandTexts());
        ++f.expected;
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*f.group) > before; }, f.kWaitMs))
            << where << ": nothing reached the double"
            << (f.boxes.calls.empty() ? std::string() : ": " + f.boxes.calls.back().text);
        const std::vector<testing::Transaction> read = ParsedByDouble(*f.group, before);
        ASSERT_EQ(read.size(), 1u) << where;
        const testing::Transaction& t = read[0];
        EXPECT_TRUE(t.ok) << where << ": " << t.text;
        for (const ListUnderTest& list : lists) {
            if (!shown.count(list.id)) continue;
            const std::vector<WireRow> rows = f.WireRows(list, shown[list.id]);
            std::vector<const char*> fields = list.fields.empty() ? UsualFields(list.role, true) : list.fields;
            const auto field =
                std::find_if(fields.begin(), fields.end(), [&](const char* name) { return t.fields.count(name) != 0; });
            if (field == fields.end()) {
                ADD_FAILURE() << where << ": list " << list.id << " showed \"" << shown[list.id]
                              << "\", which no field of the transaction carries: " << t.text;
                continue;
            }
            const auto wire = [&](std::string got, std::string want) {
                // The RTS texts carry their ids with leading zeros.
                if (std::string(*field) == "IssueId" || std::string(*field) == "ExtId")
                    got.erase(0, got.find_first_not_of('0'));
                // A code that leaves the client field room writes its copy after a "/".
                if (std::string(*field) == "Client" || std::string(*field) == "Account" ||
                    std::string(*field) == "ClientComment")
                    got = got.substr(0, got.find('/'));
                // The stock market's texts carry the client's code in five characters.
                if (std::string(*field) == "Client" || std::string(*field) == "Account") {
                    got = got.substr(0, 5);
                    want = want.substr(0, 5);
                }
                return got == want;
            };
            // The row sent is one the entry stands for: its code, and its
            // board wherever the text carries one (a code is on several boards).
            const bool sent = std::any_of(rows.begin(), rows.end(), [&](const WireRow& row) {
                if (!wire(t.Trimmed(*field), row.code)) return false;
                if (list.role != Role::Instrument || t.fields.count("Board") == 0) return true;
                return t.Trimmed("Board") == row.board;
            });
            EXPECT_TRUE(sent) << where << ": list " << list.id << " showed \"" << shown[list.id] << "\" ("
                              << rows[0].code << (rows[0].board.empty() ? "" : " on " + rows[0].board) << ") in "
                              << t.text;
        }
        // The confirmation names the instrument shown and no other entry of
        // the list, whatever the family.
        ASSERT_FALSE(confirmed.empty()) << where << ": the order went out unconfirmed";
        if (shown.count(ids::kSecurity)) {
            const ListUnderTest instruments{ids::kSecurity, Role::Instrument, {}};
            const auto names = [&](const std::string& entry) {
                const std::string named = f.WireRows(instruments, entry)[0].named;
                return std::any_of(confirmed.begin(), confirmed.end(), [&](const std::string& line) {
                    const std::size_t tab = line.find('\t');
                    return line.find(entry) != std::string::npos ||
                           (tab != std::string::npos && line.substr(tab + 1) == named);
                });
            };
            const std::string instrument = shown[ids::kSecurity];
            EXPECT_TRUE(names(instrument)) << where << ": the confirmation did not show " << instrument;
            for (const std::string& other : Texts(form->template Control<QComboBox>(ids::kSecurity))) {
                if (instrument.find(other) == std::string::npos && other.find(instrument) == std::string::npos) {
                    EXPECT_FALSE(names(other)) << where << ": the confirmation showed " << other;
                }
            }
        }
    }
};

// One kind: its lists chosen, the reconnects, the three sends.
template <class Fixture>
void SweepKind(Fixture& f, int kind, std::set<int>& swept)
{
    // A kind that stopped half way left the second version served.
    if (f.serving) f.Reconnect(false);
    Sweep<Fixture> s(f);
    s.formClass = orders::OrderFormClassForKind(kind, *f.services);
    s.where = "kind " + std::to_string(kind) + " " + s.formClass;
    s.lists = ListsOf(s.formClass, kind, true);
    s.form = f.Open(kind, true);
    ASSERT_NE(s.form, nullptr) << s.where;
    std::vector<ListUnderTest> listed;
    for (const ListUnderTest& list : s.lists)
        if (s.Listed(list)) listed.push_back(list);
    if (listed.empty()) return;
    swept.insert(kind);
    // A transfer between any two of the client's accounts, not a pair's.
    if (s.formClass == "CFormOrderTran" && s.form->Checked(ids::transfer::kPaired))
        ui::testing::Click(*s.form, ids::transfer::kPaired);
    std::set<int> ids;
    for (const ListUnderTest& list : s.lists)
        ids.insert(list.id);

    // Before: the last entry of each list (another one than the lists before
    // it chose), so that the reversed answer moves it.
    std::map<int, std::vector<std::string>> before;
    std::set<std::string> taken;
    for (const ListUnderTest& list : listed) {
        before[list.id] = Texts(s.Combo(list));
        if (!s.Choosable(list)) continue;
        const auto texts = Texts(s.Combo(list));
        auto choice = std::find_if(texts.rbegin(), texts.rend(), [&](const std::string& t) { return !taken.count(t); });
        if (choice == texts.rend()) choice = texts.rbegin();
        s.Choose(list, *choice);
        taken.insert(*choice);
    }
    // A client chosen refills the accounts.
    for (const ListUnderTest& list : listed)
        before[list.id] = Texts(s.Combo(list));
    FillTheRest(*s.form, s.formClass, ids, kind);
    std::map<int, std::string> chosen;
    for (const ListUnderTest& list : listed)
        if (s.Listed(list)) chosen[list.id] = Shown(s.Combo(list));
    if (SendsFromItsLists(s.formClass) && !s.SendEnabled()) {
        ADD_FAILURE() << s.where << ": the form is not complete: " << s.Problem() << s.State();
        return;
    }

    f.Reconnect(true);
    if (::testing::Test::HasFatalFailure()) return;
    // The reconnect returns once the form has refilled from its load: the
    // new entries are listed.
    ASSERT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [&](const ListUnderTest& l) { return Texts(s.Combo(l)) != before[l.id]; }))
        << s.where << ": the form did not refill its lists after the reconnect" << s.State();
    for (const auto& [id, text] : chosen)
        EXPECT_EQ(Shown(s.form->template Control<QComboBox>(id)), text) << s.where << ": the choice was not kept";
    // (a) What was chosen before.
    s.SendShown();
    if (::testing::Test::HasFatalFailure()) return;

    // (b) Another entry of each list that has one, chosen now.
    taken.clear();
    for (const ListUnderTest& list : listed) {
        if (!s.Choosable(list)) continue;
        const auto texts = Texts(s.Combo(list));
        const std::string now = Shown(s.Combo(list));
        const auto other = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return t != now && !taken.count(t) &&
                   std::find(before[list.id].begin(), before[list.id].end(), t) != before[list.id].end();
        });
        if (other != texts.end()) s.Choose(list, *other);
        taken.insert(Shown(s.Combo(list)));
    }
    FillTheRest(*s.form, s.formClass, ids, kind);
    s.SendShown();
    if (::testing::Test::HasFatalFailure()) return;

    // (c) The new entries, chosen and then gone at the next reconnect.
    std::vector<std::string> named;  // as the form names them
    for (const ListUnderTest& list : listed) {
        if (!s.Choosable(list)) continue;
        const auto texts = Texts(s.Combo(list));
        const auto fresh = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return std::find(before[list.id].begin(), before[list.id].end(), t) == before[list.id].end();
        });
        if (fresh == texts.end()) continue;
        s.Choose(list, *fresh);
        named.push_back(GoneText(list.role, *fresh));
    }
    FillTheRest(*s.form, s.formClass, ids, kind);
    if (named.empty()) {
        f.Reconnect(false);
        return;
    }
    f.Reconnect(false);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.Problem().empty(); }, f.kWaitMs))
        << s.where << ": the form did not name the entries that are gone";
    for (const std::string& text : named)
        EXPECT_NE(s.Problem().find(text), std::string::npos) << s.where << ": " << s.Problem();
    EXPECT_FALSE(s.SendEnabled()) << s.where;
    // The trader tries anyway: a click, and Enter where the focus is.
    // Whatever left the terminal would reach the double before the next
    // send's transaction does, which counts it.
    ui::testing::Click(*s.form, s.SendButton());
    if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
}

// The kinds whose forms only a firm's staff member can complete.
bool FirmStaffOnly(int kind) { return kind == 24; }

template <class Fixture>
void SweepEveryKind(Fixture& f)
{
    std::set<int> swept;
    for (int kind = 0; kind <= orders::kLastOrderKind; ++kind) {
        if (orders::OrderFormClassForKind(kind, *f.services).empty()) continue;
        if (FirmStaffOnly(kind) && !f.Firm()) continue;
        if (ClientFieldOfFive(kind) && !f.Firm()) continue;
        SweepKind(f, kind, swept);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GE(swept.size(), 30u);
    // One more order, on the stock form, after the last kind's gone entries:
    // the double receives it and nothing before it.
    Sweep<Fixture> last(f);
    last.where = "the closing order";
    last.form = f.Open(0, true);
    ASSERT_NE(last.form, nullptr);
    last.formClass = "CFormOrderOrder";
    last.lists = ListsOf(last.formClass, 0, true);
    FillTheRest(*last.form, last.formClass, {ids::kSecurity, ids::kClient, ids::kFirmAccount});
    last.SendShown();
    EXPECT_EQ(f.script.Problems(), std::vector<std::string>{});
}

struct ClientKeysSweep : ReconnectSweep {};
struct FirmKeysSweep : ReconnectSweep {
    bool Firm() const override { return true; }
};

TEST_F(ClientKeysSweep, EveryListOfEveryFormSendsWhatItShowsAcrossReconnects) { SweepEveryKind(*this); }

// A reconnect clears the reference tables and reads them back one by one.
// The notice of the load before, handled while that goes on, is one of a
// load replaced: it refills nothing. An order sent meanwhile (here the
// reload is held at its last table) waits for the tables, the status bar
// saying that the lists are being updated, and then goes as the form shows
// it: no row is taken for gone that is coming back.
TEST_F(ClientKeysSweep, ASendWhileTheListsAreReloadedWaitsForThem)
{
    Sweep<ClientKeysSweep> s(*this);
    s.formClass = "CFormOrderOrder";
    s.where = "the stock order during a reload";
    s.lists = ListsOf(s.formClass, 0, true);
    s.form = Open(0, true);
    ASSERT_NE(s.form, nullptr);
    FillTheRest(*s.form, s.formClass, {});
    ASSERT_TRUE(s.SendEnabled()) << s.Problem() << s.State();
    const SeenForm filled = See(*s.form, s.formClass);
    DrainReferenceNotice();
    const std::uint64_t previous = Store().GetReferenceLoad();

    // A late reference table that no window of a stock order reads stays
    // locked: the reload stops there, the tables before it cleared and none
    // read again. Once the send waits for the tables, the holder reads what
    // the status bar says and lets the reload go on. (Held for a minute at
    // most, should anything else wait.)
    CTRowSet* late = services->ReferenceSet("rts_paycond");
    ASSERT_NE(late, nullptr);
    std::promise<void> held, release;
    std::string waitingText;
    std::thread holder([&, done = release.get_future()]() mutable {
        std::unique_lock lock(late->GetRowsLock());
        held.set_value();
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (Store().GetReferenceHold().ReadersWaiting() == 0 && std::chrono::steady_clock::now() < until &&
               done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            ;
        // The window thread waits for the hold and reads nothing meanwhile.
        if (Store().GetReferenceHold().ReadersWaiting() > 0)
            waitingText = app->GetMainFrame()->GetStatusPanes().Bar().PaneText(shell::CMainFrame::kPaneMessage);
    });
    held.get_future().wait();
    bool released = false;
    const auto releaseTheReload = [&] {
        if (std::exchange(released, true)) return;
        release.set_value();
        holder.join();
    };
    struct AtExit {
        std::function<void()> run;
        ~AtExit() { run(); }
    } atExit{releaseTheReload};
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
    CTRowSet* instruments = services->ReferenceSet("securities");
    ASSERT_NE(instruments, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(instruments->GetRowsLock());
            return instruments->GetCount() == 0;
        },
        kWaitMs))
        << "the reconnect never cleared the tables";
    // The main window's notice of the load before, handled only now.
    app->OnReferenceReloaded(previous);
    EXPECT_EQ(app->ReferenceLoadRefilled(), previous);
    EXPECT_EQ(Differences(filled, See(*s.form, s.formClass)), "") << "a notice of a load replaced refilled the form";

    const std::size_t shown = boxes.calls.size();
    s.SendShown();
    releaseTheReload();
    EXPECT_EQ(waitingText, W("Списки обновляются, подождите..."));
    EXPECT_EQ(boxes.calls.size(), shown) << boxes.calls.back().text;
    EXPECT_EQ(s.Problem().find(W("больше не доступен")), std::string::npos) << s.Problem();
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The notice of a load that a newer one replaced, handled only after the
// newer one has read the tables and before that one's own notice, refills
// nothing: the form keeps the lists it showed until the newer load's notice
// refills them.
TEST_F(ClientKeysSweep, TheNoticeOfALoadReplacedRefillsNothing)
{
    OrderFormWidget* form = Open(0, true);
    ASSERT_NE(form, nullptr);
    FillTheRest(*form, "CFormOrderOrder", {});
    const std::vector<std::string> listed = Texts(form->Control<QComboBox>(ids::kSecurity));
    const SeenForm seen = See(*form, "CFormOrderOrder");
    DrainReferenceNotice();
    const std::uint64_t previous = Store().GetReferenceLoad();

    // The window thread handles nothing while the reconnect loads the new
    // list: this load's notice stays queued, and the previous load's is
    // handled after the newer load has read the tables, as when it came late.
    serving = true;
    Serve(true);
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!(Store().GetReferenceLoad() > previous && Store().IsReferenceLoaded()) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(Loaded(true)) << "the reconnect did not load the new list";
    app->OnReferenceReloaded(previous);
    EXPECT_EQ(app->ReferenceLoadRefilled(), previous);
    EXPECT_TRUE(Texts(form->Control<QComboBox>(ids::kSecurity)) == listed) << "refilled for the load replaced";
    EXPECT_EQ(Differences(seen, See(*form, "CFormOrderOrder")), "");

    // The newer load's own notice refills the form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->ReferenceLoadRefilled() > previous; }, kWaitMs));
    EXPECT_TRUE(Texts(form->Control<QComboBox>(ids::kSecurity)) != listed) << "not refilled for the newer load";
    EXPECT_EQ(Differences(seen, See(*form, "CFormOrderOrder")), "");
}

TEST_F(FirmKeysSweep, EveryListOfEveryFormSendsWhatItShowsAcrossReconnects) { SweepEveryKind(*this); }

}  // namespace
}  // namespace kestra::orderforms::reloads
