// An order of any kind with every value its form would give it: the base
// from which a test changes one value, and expects the rest to go through.
#pragma once
#include <string>
#include <utility>

#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderKinds.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orders::test {

// The instrument of a complete order, and the basket's second one.
inline const std::string kCompleteKey = "TQBRSBER        ";
inline const std::string kSecondKey = "TQBRGAZP        ";

// Lists in the reference sets the rows the tests' orders name: the
// instruments SBER, GAZP and LKOH of TQBR (two decimals), the client C1 with
// the trade accounts L01 and L02, the derivatives market's SBER and client,
// the FORTS instrument RIH7 and client account 567, the RTS issue 123 and
// the client E1's settlement account S1; and the codes of the complete
// order: partner MC0002, settlement code T0, elevator EL1, the partner's
// position L03 (of K2), the limits' currency SUR, position EQTV and code BA1, the assets
// SBER, GC1 and B1, the partner FIRM2 too, and RIH7 as a multi-leg instrument.
inline void ListOrderRows(FakeOrderServices& s)
{
    CTRowSet& securities = MakeTable(s.referenceSets, "securities", {{"etc_decimals"}, {"baseprice"}});
    for (const char* key : {"TQBRSBER        ", "TQBRGAZP        ", "TQBRLKOH        "})
        AddRow(securities, key, {{"etc_decimals", "2"}, {"baseprice", "100"}});
    CTRowSet& accounts = MakeTable(s.referenceSets, "accounts", {{"memberid"}, {"firmaccount"}});
    AddRow(accounts, "C1L01", {{"memberid", "C1"}, {"firmaccount", "L01"}});
    AddRow(accounts, "C1L02", {{"memberid", "C1"}, {"firmaccount", "L02"}});
    AddRow(accounts, "K2L03", {{"memberid", "K2"}, {"firmaccount", "L03"}});
    AddRow(MakeTable(s.referenceSets, std::string(kDerivativesSecuritiesSet), {{"etc_decimals"}}), kCompleteKey,
           {{"etc_decimals", "2"}});
    AddRow(MakeTable(s.referenceSets, std::string(kDerivativesAccountsSet), {{"fo_memberid"}, {"member_account"}}),
           "C1L01", {{"fo_memberid", "C1"}, {"member_account", "L01"}});
    AddRow(MakeTable(s.referenceSets, "forts_securities", {{"etc_seccode", 25}}), AlignLeft("RIH7", 25),
           {{"etc_seccode", "RIH7"}});
    AddRow(MakeTable(s.referenceSets, "forts_accounts", {{"member_account", 3}}), "567", {{"member_account", "567"}});
    AddRow(MakeTable(s.referenceSets, "rts_securities", {{"etc_seccode"}}), "123", {{"etc_seccode", "123"}});
    AddRow(MakeTable(s.referenceSets, "rts_accounts", {{"extid"}, {"firmaccount"}}), "E1S1",
           {{"extid", "E1"}, {"firmaccount", "S1"}});
    AddRow(MakeTable(s.referenceSets, "tags", {{"etc_currcode"}, {"etc_tag"}, {"etc_bankaccid"}}), "SUREQTV",
           {{"etc_currcode", "SUR"}, {"etc_tag", "EQTV"}, {"etc_bankaccid", "BA1"}});
    AddRow(MakeTable(s.referenceSets, "bankaccid", {{"etc_bankaccid"}}), "BA1", {{"etc_bankaccid", "BA1"}});
    CTRowSet& assets = MakeTable(s.referenceSets, "assetinfo", {{"etc_seccode"}});
    for (const char* asset : {"SBER", "GC1", "B1"})
        AddRow(assets, asset, {{"etc_seccode", asset}});
    for (const char* firms : {"Firms", "FO_Firms"})
        for (const char* firm : {"MC0002", "FIRM2"})
            s.enumerations[firms].SetEntry(firm, "partner");
    s.enumerations["SettleCodes"].SetEntry("T0", "T0");
    s.enumerations["ZernoElevator"].SetEntry("EL1", "elevator");
    s.enumerations["FutMultiLeg"].SetEntry("RIH7", "leg");
}

// Lists the complete order's instruments in "securities" (two decimals, a
// base price of 100), gives its client C1 (trade account L01) the one-client
// account group G1 with money, a position and a valuation, and turns index
// and portfolio orders on.
inline void ListCompleteInstruments(FakeOrderServices& s)
{
    s.switches.indexOrders = s.switches.portfolioOrders = true;
    ListOrderRows(s);
    CTRowSet& positions =
        MakeTable(s.serverTables, "MEMBERSPOSITIONS",
                  {{"MEMBERID"}, {"CURRCODE"}, {"ETC_SECCODE"}, {"PLANNEDPOSBUY"}, {"T0_CURRENTPOS"}});
    AddRow(positions, "1",
           {{"MEMBERID", "C1"}, {"CURRCODE", "SUR"}, {"ETC_SECCODE", "EQTV"}, {"PLANNEDPOSBUY", "100000"}});
    AddRow(positions, "2",
           {{"MEMBERID", "C1"}, {"CURRCODE", "L01"}, {"ETC_SECCODE", "SBER"}, {"T0_CURRENTPOS", "1000"}});
    AddRow(MakeTable(s.serverTables, "PORTFOL", {{"MEMBERID"}, {"VALUATION"}}), "C1",
           {{"MEMBERID", "C1"}, {"VALUATION", "100000"}});
    AddRow(MakeTable(s.serverTables, "SECURITIES", {{"ETC_LAST"}}), kCompleteKey, {{"ETC_LAST", "100"}});
    AddRow(MakeTable(s.referenceSets, "AccountGroups", {{"group"}, {"account"}, {"clients"}}), "G1",
           {{"group", "G1"}, {"clients", "C1@L01"}});
}

// The kind of the orders a split kind is built as: a plain order for an
// account group's order and for each of a basket's constituents, one of
// REPO with the central counterparty for a group's REPO order.
inline int MemberKind(int kind) { return kind == 4 ? 22 : kind == 3 || kind == 5 ? 0 : kind; }

// Gives the order every value a form of its kind writes, good for every
// layout that writes it.
inline void Complete(COrderData& o, FakeOrderServices& s)
{
    ListCompleteInstruments(s);
    static const std::pair<const char*, const char*> kValues[] = {
        // the order layout and the stop part
        {"FirmAccount", "L01"},
        {"BuySell", "B"},
        {"MarketLimit", "L"},
        {"ImmCancel", "N"},
        {"Price", "100"},
        {"Volume", "5"},
        {"OldVolume", "5"},
        {"Account", "C1"},
        {"BrokerRef", "note"},
        {"MMaker", "M"},
        {"Hidden", "4"},
        {"Sum", "1000"},
        {"ActivationType", "T"},
        {"ActivationTime", "10:30:00"},
        {"OrderNum", "77"},
        {"StopCondition", "G"},
        {"StopPrice", "95"},
        {"StopAction", "A"},
        {"StopDate", "20261231"},
        {"StopMsg", "msg"},
        {"StopEmail", "trader@example.org"},
        {"Link_Compare", "L"},
        {"Link_StopPrice", "90"},
        {"Link_BuySell", "S"},
        {"Link_Volume", "3"},
        {"Link_Ext2", "2"},
        {"Link_Compare2", "G"},
        {"Link_StopPrice2", "120"},
        {"Link_BuySell2", "B"},
        {"Link_Volume2", "2"},
        {"PriceStep", "1"},
        {"StopPriceStep", "0.5"},
        // deals, reports and REPO
        {"CpFirmId", "MC0001"},
        {"Partner", "MC0002"},
        {"MatchRef", "M1"},
        {"SettleCode", "T0"},
        {"Repo", "0"},
        {"Rate", "7.5"},
        {"Compensation", "1"},
        {"BasePrice", "99.5"},
        {"Reports", "101:B,102:S"},
        {"ClearingType", "S"},
        {"ComplexReport", "N"},
        {"TotalValue", "1000"},
        {"TotalQty", "10"},
        {"CompVal", "10.5"},
        {"CompBuySell", "B"},
        {"RepoOrderValue", "5000"},
        {"Term", "7"},
        {"Discount", "1"},
        {"DiscountMin", "0.5"},
        {"DiscountMax", "2"},
        {"BlockSecurities", "Y"},
        {"ValueEntryType", "Q"},
        {"LSecCode", "GC1"},
        // RTS
        {"Type", "B"},
        {"IssueId", "123"},
        {"IssueName", "ISS"},
        {"FirmId", "F1"},
        {"FirmName", "FIRM"},
        {"Qty", "5"},
        {"PayCond", "T"},
        {"Memo", "memo"},
        {"ExtId", "E1"},
        {"SettlPair", "S1"},
        {"OrderType", "1"},
        {"ChangeCatalyst", "U"},
        {"TypeCatalyst", "B"},
        {"AON", "1"},
        {"ActPrice", "99"},
        {"MaxAsset", "500"},
        // transfers and limits
        {"CPAccount", "L02"},
        {"TransferType", "F"},
        {"PartnerAccount", "L03"},
        {"Remark", "r1"},
        {"CpRemark", "r2"},
        {"ClientCode", "567"},
        {"CpClientCode", "K2"},
        {"Currency", "SUR"},
        {"Tag", "EQTV"},
        {"BankAccID", "BA1"},
        {"Limit2Set", "Y"},
        {"Limit2", "5000"},
        {"AllowBreach", "N"},
        {"FullCoveredBuy", "Y"},
        {"FullCoveredSell", "N"},
        {"TrdAccID", "L01"},
        {"Seccode", "SBER"},
        {"Asset", "SBER"},
        {"Kuser", "1.5"},
        // grain
        {"PostBasis", "S"},
        {"CarOrder", "B"},
        {"PostCond", "F"},
        {"Elevator", "EL1"},
        // derivatives limits
        {"Firm", "FRM"},
        {"LimitBuy", "100"},
        {"LimitSell", "50"},
        {"Control", "Y"},
        {"ForceReduce", "N"},
        {"ControlVM", "N"},
        {"ControlForceReduce", "N"},
        {"ControlAbsValue", "Y"},
        {"Curr", "RUB"},
        {"Amount", "150000"},
        // FORTS
        {"ISIN", "RIH7"},
        {"FortsType", "1"},
        {"MultiLegMode", "1"},
        {"FutMoneyOper", "12"},
        {"FutAmountMn", "1000"},
        {"FutAmountPl", "2000"},
        {"FutKfl", "1.5"},
        {"FutDelOrdersFlags", "10"},
        {"IsOptMarket", "0"},
        // account groups
        {"AccGroup", "G1"},
        {"VolumePFree", "50"},
        {"VolumePPortf", ""},
    };
    for (const auto& [name, value] : kValues)
        o.SetParam(name, std::string_view(value));
    o.SetParam("SecurityKey", kCompleteKey);
    o.SetParam("IdxTable", kCompleteKey + "\x01" + "10\x01" + "3\x01" + "1\x01" + "5\x01" + "250.5\x02" + kSecondKey +
                               "\x01" + "10\x01" + "2\x01" + "0\x01" + "5\x01" + "150\x02");
}

}  // namespace kestra::orders::test
