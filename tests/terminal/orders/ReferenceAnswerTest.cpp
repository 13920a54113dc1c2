// The one answer to "is this key's row there": the reference sets read as
// the current session's whole answer, or no answer at all while that answer
// is still to be read.
#include <gtest/gtest.h>

#include <string>

#include "platform/Cp1251.h"
#include "terminal/orders/ReferenceAnswer.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orders::test {
namespace {

// The session's answer lists SBER and the client C1 with the trade account
// L01; the sets hold them whether or not the answer is the current one.
struct Listed {
    FakeOrderServices services;
    Listed()
    {
        AddRow(MakeTable(services.referenceSets, "securities", {{"etc_shortname"}}), "TQBRSBER        ",
               {{"etc_shortname", "SBER"}});
        AddRow(MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"firmaccount"}}), "C1L01",
               {{"memberid", "C1"}, {"firmaccount", "L01"}});
    }
};

TEST(ReferenceAnswer, ARowIsThereOrGoneOnlyInTheCurrentSessionsWholeAnswer)
{
    struct Case {
        const char* title;
        const char* set;
        const char* column;
        const char* key;
        RowState read;    // the current session's answer read whole
        RowState unread;  // the sets hold the old session's rows
    } cases[] = {
        {"a row by its key", "securities", "", "TQBRSBER        ", RowState::There, RowState::Unread},
        {"a row by a column", "accounts", "firmaccount", "L01", RowState::There, RowState::Unread},
        {"a key no row has", "securities", "", "TQBRGAZP        ", RowState::Gone, RowState::Unread},
        {"a code without its blanks", "securities", "", "TQBRSBER", RowState::Gone, RowState::Unread},
        {"a value no row's column holds", "accounts", "memberid", "C2", RowState::Gone, RowState::Unread},
        {"a column the set lacks", "accounts", "membername", "C1", RowState::Gone, RowState::Unread},
        {"a set the answer lacks", "strategies", "", "S1", RowState::Gone, RowState::Unread},
        {"no key", "securities", "", "", RowState::Gone, RowState::Unread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Listed listed;
        EXPECT_EQ(ReferenceAnswer(listed.services).Row(c.set, c.column, c.key), c.read);
        listed.services.answerUnread = true;
        const ReferenceAnswer old(listed.services);
        EXPECT_FALSE(old.Current());
        EXPECT_EQ(old.Row(c.set, c.column, c.key), c.unread);
    }
}

// A reload that has the sets is waited for; one not waited for holds nothing,
// and nothing is told there or gone meanwhile.
TEST(ReferenceAnswer, WithoutWaitingForAReloadNothingIsAnswered)
{
    Listed listed;
    listed.services.referenceReloading = true;
    const ReferenceAnswer notWaited(listed.services, false);
    EXPECT_EQ(notWaited.Row("securities", {}, "TQBRSBER        "), RowState::Unread);
    EXPECT_EQ(notWaited.Row("securities", {}, "TQBRGAZP        "), RowState::Unread);
    listed.services.whileWaiting = [&] { listed.services.referenceReloading = false; };
    const ReferenceAnswer waited(listed.services);
    EXPECT_EQ(waited.Row("securities", {}, "TQBRSBER        "), RowState::There);
}

// The row found is read under its set's rows lock; a row not there is not read.
TEST(ReferenceAnswer, ReadGivesTheRowThereAlone)
{
    Listed listed;
    const ReferenceAnswer answer(listed.services);
    std::string name;
    EXPECT_EQ(answer.Read("securities", {}, "TQBRSBER        ",
                          [&](const CTRow& row) { name = *row.GetTextByName("etc_shortname"); }),
              RowState::There);
    EXPECT_EQ(name, "SBER");
    bool read = false;
    EXPECT_EQ(answer.Read("securities", {}, "TQBRGAZP        ", [&](const CTRow&) { read = true; }), RowState::Gone);
    EXPECT_FALSE(read);
}

TEST(ReferenceAnswer, WhatStopsAnOrderOnARowNotThere)
{
    EXPECT_EQ(RowRefusal(RowState::There, W("Инструмент"), "SBER"), "");
    EXPECT_EQ(RowRefusal(RowState::Gone, W("Инструмент"), W("Сбербанк - Акции")),
              W("Инструмент Сбербанк - Акции больше не доступен"));
    EXPECT_EQ(RowRefusal(RowState::Unread, W("Инструмент"), "SBER"), W("списки обновляются, повторите попытку"));
}

}  // namespace
}  // namespace kestra::orders::test
