/*
 * Checks when a newer program version is offered, when it is mandatory, and what follows from the
 * answer to the dialog. DecideUpdate is tested alone on a table of versions and reminders.
 * CheckForUpdate then runs against UpdateRig, which plays the dialogs, the browser, the closing of
 * the terminal and the stored reminder, and records what was called. Dates are whole day numbers
 * and the rig's clock stands at kToday, so the weekly reminder gives the same result on whatever
 * day the tests run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/UpdateCheck.h"

namespace kestra {
namespace {

constexpr platform::CivilDate kToday{2024, 3, 15};

TEST(UpdateCheck, AutomationDayNumbers)
{
    EXPECT_EQ(OleDayNumber({1899, 12, 30}), 0);
    // Day 0 is 30 December 1899, so 1 January 1900 is two steps on, not one.
    EXPECT_EQ(OleDayNumber({1900, 1, 1}), 2);
    EXPECT_EQ(OleDayNumber({2000, 1, 1}), 36526);
    EXPECT_EQ(OleDayNumber({2024, 3, 15}), 45366);
}

TEST(UpdateCheck, DecisionTable)
{
    const long today = OleDayNumber(kToday);
    struct Case {
        const char* what;
        std::optional<std::string> latest, required;
        UpdateReminder reminder;
        bool atLogin;
        bool offer, mandatory;
    };
    // The same version was announced six days ago, one day short of the week after which the offer
    // returns at login.
    const UpdateReminder fresh{0, today - 6, "5.1.0.10"};
    const Case cases[] = {
        {"no parameter", std::nullopt, std::nullopt, {}, false, false, false},
        {"numeric per part", "5.1.0.10", std::nullopt, {}, true, true, false},
        {"same version", "5.1.0.3", std::nullopt, {}, false, false, false},
        {"older offered", "5.1.0.2", "6", {}, false, false, false},
        {"shorter text equal", "5.1", std::nullopt, {}, false, false, false},
        {"six days, same version", "5.1.0.10", std::nullopt, fresh, true, false, false},
        {"six days, even mandatory", "5.1.0.10", "5.1.0.4", fresh, true, false, true},
        {"seven days", "5.1.0.10", std::nullopt, {0, today - 7, "5.1.0.10"}, true, true, false},
        {"notify always", "5.1.0.10", std::nullopt, {1, today, "5.1.0.10"}, true, true, false},
        {"another version", "5.1.0.11", std::nullopt, {0, today, "5.1.0.10"}, true, true, false},
        {"menu command always", "5.1.0.10", std::nullopt, {0, today, "5.1.0.10"}, false, true, false},
        {"required not newer", "5.1.0.10", "5.1.0.3", {}, true, true, false},
        {"required newer", "5.1.0.10", "5.1.0.9", {}, true, true, true},
    };
    for (const Case& c : cases) {
        UpdateParameters p;
        p.latestVersion = c.latest;
        p.requiredVersion = c.required;
        const UpdateDecision d = DecideUpdate(p, "5.1.0.3", c.reminder, today, c.atLogin);
        EXPECT_EQ(d.offer, c.offer) << c.what;
        EXPECT_EQ(d.mandatory, c.mandatory) << c.what;
    }
}

// One object plays all four interfaces, so a test reads the effects of a check from a single
// place.
struct UpdateRig : UpdateUi, UrlOpener, TerminalCloser, UpdateSettings {
    std::vector<std::string> notices, errors, opened;
    std::vector<UpdateDialogData> dialogs;
    // The first value says whether the user accepted, the second whether to be notified every
    // time, which ends up in the stored notifyAlways.
    UpdateDialogResult answer{true, false};
    bool openWorks = true;
    int closed = 0;
    UpdateReminder stored{0, 0, ""};
    int saves = 0;

    void ShowNotice(const std::string& t) override { notices.push_back(t); }
    UpdateDialogResult ShowUpdateDialog(const UpdateDialogData& d) override
    {
        dialogs.push_back(d);
        return answer;
    }
    void ShowError(const std::string& t) override { errors.push_back(t); }
    // Warnings go to the same list as errors, so a test sees that a message appeared but not of
    // which kind.
    void ShowWarning(const std::string& t, const std::string&) override { errors.push_back(t); }
    bool OpenUrl(const std::string& url) override
    {
        opened.push_back(url);
        return openWorks;
    }
    void CloseTerminal() override { ++closed; }
    UpdateReminder LoadReminder() const override { return stored; }
    void SaveReminder(const UpdateReminder& r) override
    {
        // The next LoadReminder returns what was saved here, so two checks on one rig act like two
        // logins in a row.
        stored = r;
        ++saves;
    }
    UpdateServices Services()
    {
        return {*this, *this, *this, *this, [] { return kToday; }};
    }
};

// The page address comes first, then the direct download. With no required version the offer is
// optional; "5.2" makes it mandatory for a program at 5.1.0.3.
UpdateParameters Offer(std::optional<std::string> required = std::nullopt)
{
    return {"5.2.0.0", std::move(required), "https://example.test/setup", "https://example.test/setup.deb"};
}

TEST(UpdateCheck, MenuCommandWithoutParameterFindsNothing)
{
    UpdateRig rig;
    auto s = rig.Services();
    // False tells the caller that there is nothing to offer.
    EXPECT_FALSE(CheckForUpdate({}, "5.1.0.3", s, false));
    EXPECT_TRUE(rig.dialogs.empty());
    EXPECT_EQ(update_text::NoUpdates(), W("Обновления отсутствуют"));
}

TEST(UpdateCheck, WithoutPageOnlyTheNotice)
{
    UpdateRig rig;
    auto s = rig.Services();
    UpdateParameters p = Offer();
    p.setupUrl = "";
    EXPECT_TRUE(CheckForUpdate(p, "5.1.0.3", s, true));
    EXPECT_EQ(rig.notices, std::vector<std::string>{W("На сервере доступна новая версия программы.")});
    EXPECT_TRUE(rig.dialogs.empty());
    // Nothing was asked, so no reminder is stored and the notice can appear again at the next
    // login.
    EXPECT_EQ(rig.saves, 0);
}

TEST(UpdateCheck, AcceptedOpensTheDownloadAddressAndRemembers)
{
    UpdateRig rig;
    // The stored version differs from the offered one, so the dialog is due; the 1 for
    // notifyAlways comes back as the dialog's remind flag, and the answer's false turns it into 0.
    rig.stored = {1, 0, "4"};
    rig.answer = {true, false};
    auto s = rig.Services();
    EXPECT_TRUE(CheckForUpdate(Offer("5.2"), "5.1.0.3", s, true));
    ASSERT_EQ(rig.dialogs.size(), 1u);
    EXPECT_EQ(rig.dialogs[0].version, "5.2.0.0");
    EXPECT_EQ(rig.dialogs[0].setupUrl, "https://example.test/setup");
    EXPECT_TRUE(rig.dialogs[0].remind);
    EXPECT_TRUE(rig.dialogs[0].mandatory);
    // The direct download address is preferred to the page when both are web addresses.
    EXPECT_EQ(rig.opened, std::vector<std::string>{"https://example.test/setup.deb"});
    EXPECT_EQ(rig.closed, 0);
    EXPECT_EQ(rig.stored.notifyAlways, 0);
    EXPECT_EQ(rig.stored.lastNotifyDate, OleDayNumber(kToday));
    EXPECT_EQ(rig.stored.lastNotifyVersion, "5.2.0.0");

    // Offered again at the next login only after a week.
    EXPECT_FALSE(CheckForUpdate(Offer(), "5.1.0.3", s, true));
}

TEST(UpdateCheck, OnlyWebAddressesAreOpened)
{
    struct Case {
        std::optional<std::string> autoUrl;
        std::string page;
        bool openWorks;
        std::vector<std::string> opened;
        bool error;
    };
    // The direct address is taken if it is http or https, in either letter case, and the page
    // otherwise; if neither qualifies, nothing is opened and an error appears. A web address that
    // was tried and failed is not followed by the page, as the last row shows.
    const Case cases[] = {
        {std::nullopt, "http://example.test/", true, {"http://example.test/"}, false},
        {"file:///tmp/kestra_setup.exe", "HTTPS://example.test/", true, {"HTTPS://example.test/"}, false},
        {"ftp://x", "javascript:alert(1)", true, {}, true},
        {std::nullopt, "/usr/bin/xterm", true, {}, true},
        {"https://example.test/a", "https://example.test/", false, {"https://example.test/a"}, true},
    };
    for (const Case& c : cases) {
        UpdateRig rig;
        rig.openWorks = c.openWorks;
        auto s = rig.Services();
        const UpdateParameters p{"9", std::nullopt, c.page, c.autoUrl};
        // True means that an update was found, even where opening its address failed.
        EXPECT_TRUE(CheckForUpdate(p, "5.1.0.3", s, false));
        EXPECT_EQ(rig.opened, c.opened) << c.page;
        if (c.error) {
            ASSERT_EQ(rig.errors.size(), 1u);
            // The message names the page even when the direct address was the one that failed, so
            // the user gets an address to visit by hand.
            EXPECT_EQ(rig.errors[0], update_text::DownloadFailed(c.page));
        } else {
            EXPECT_TRUE(rig.errors.empty());
        }
        // No required version is given in these rows, so a failed download leaves the terminal
        // running.
        EXPECT_EQ(rig.closed, 0);
    }
    EXPECT_EQ(update_text::DownloadFailed("u"),
              W("Ошибка при загрузке обновления!\n\nЗагрузите новую версию терминала самостоятельно\nпо адресу \"u\""));
}

TEST(UpdateCheck, DeclinedMandatoryUpdateClosesTheTerminal)
{
    struct Case {
        std::optional<std::string> required;
        bool accepted;
        bool openWorks;
        int closed;
    };
    // Closing takes two things: a required version newer than the running one, and an update that
    // did not start because it was declined or its address did not open. Without the requirement
    // the same two failures leave the terminal open.
    const Case cases[] = {
        {"5.2", false, true, 1},                                  // declined and confirmed
        {std::nullopt, false, true, 0}, {"5.2", true, false, 1},  // could not be fetched
        {std::nullopt, true, false, 0}, {"5.2", true, true, 0},
    };
    for (const Case& c : cases) {
        UpdateRig rig;
        rig.answer = {c.accepted, true};
        rig.openWorks = c.openWorks;
        auto s = rig.Services();
        EXPECT_TRUE(CheckForUpdate(Offer(c.required), "5.1.0.3", s, true));
        EXPECT_EQ(rig.closed, c.closed);
        EXPECT_EQ(rig.stored.notifyAlways, 1);  // written also when declined
        EXPECT_EQ(rig.saves, 1);
    }
}

TEST(UpdateCheck, CancellingAMandatoryUpdateAsksFirst)
{
    int asked = 0;
    // The lambda counts its call and then answers through the comma operator. An optional update
    // may be cancelled without the question, so its refusal is not heard and the count stays 0.
    EXPECT_TRUE(UpdateDialogMayCancel(false, [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(UpdateDialogMayCancel(true, [&] { return ++asked, false; }));
    EXPECT_TRUE(UpdateDialogMayCancel(true, [&] { return ++asked, true; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(update_text::MandatoryCancelQuestion(),
              W("Данное обновление является обязательным для корретной работы терминала.\nПри отмене установки "
                "приложение будет закрыто.\nВы уверены, что хотите отменить установку?"));
}

}  // namespace
}  // namespace kestra
