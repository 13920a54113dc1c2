// The transaction builder's splits: an index basket becomes one order per
// constituent with lots, an account group's order one per member client.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/TransactionsBuilder.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::orders {

using transactions::CleanNumber;
using transactions::Msg;

namespace {

double DisplayNumber(const CTRow& row, std::string_view column)
{
    std::string text = row.GetDisplayTextByName(column);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return ParseDouble(text);
}

bool SameText(const std::string* cell, std::string_view value)
{
    return cell && cp1251::EqualNoCase(Trim(*cell), Trim(value));
}

// The first row whose client, currency and security cells equal the values
// without regard to case.
const CTRow* FindPositionRow(const CTRowSet& rows, std::string_view member, std::string_view currency,
                             std::string_view security)
{
    for (int i = 0; i < rows.GetCount(); ++i) {
        const CTRow& row = *rows.GetRow(i);
        if (SameText(row.GetTextByName("MEMBERID"), member) && SameText(row.GetTextByName("CURRCODE"), currency) &&
            SameText(row.GetTextByName("ETC_SECCODE"), security))
            return &row;
    }
    return nullptr;
}

}  // namespace

bool TransactionBuilder::TakeInstrumentFigures(const std::string& key)
{
    if (CTRowSet* securities = s.ReferenceSet("securities")) {
        std::lock_guard lock(securities->GetRowsLock());
        if (const CTRow* row = securities->FindRow(key)) {
            const std::string* decimals = row->GetTextByName("etc_decimals");
            o.SetDecimals(decimals ? AtoI(*decimals) : std::max(0, row->GetDecimals()));
            int exponent = 0;
            for (int step = row->GetMinStep(); step > 0 && step % 10 == 0; step /= 10)
                --exponent;
            o.SetPriceStepExponent(exponent);
            return true;
        }
    }
    Missing(InstrumentGoneText(key));
    return false;
}

bool TransactionBuilder::IndexBasket(std::string& t, std::string& name, std::string& aspect)
{
    Side("BuySell");
    if (!m_error.empty()) return false;
    const bool limit = P("MarketLimit") == "L";
    if (!limit) o.SetValue("Price", "");
    o.SetValue("ImmCancel", " ");
    o.SetKind(0);
    std::string basket = P("IdxTable");
    int constituents = 0;
    bool lots = false;
    while (!basket.empty() && m_error.empty()) {
        std::string record = CutToken(basket, '\x02');
        std::vector<std::string> f;
        while (!record.empty())
            f.push_back(CutToken(record, '\x01'));
        f.resize(6);
        for (const std::string& field : f)
            if (std::any_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
                Fail(Msg("Недопустимый символ в составе индексной заявки"));
        if (!m_error.empty()) break;
        o.SetValue("SecurityKey", f[0]);
        ++constituents;
        // The lots the form computed are never below zero; its
        // correction may be.
        bool negativeLots = false;
        CleanNumber(f[2], negativeLots);
        if (negativeLots) {
            Malformed(Msg("Лотов"), f[2]);
            break;
        }
        if (!TakeInstrumentFigures(f[0])) break;
        const int volume = AtoI(f[2]) + AtoI(f[3]);
        if (volume <= 0) continue;
        lots = true;
        if (limit) o.SetValue("Price", f[5]);
        o.SetValue("Volume", std::to_string(volume));
        Entry(t, name, aspect);
        t += kTransactionSeparator;
    }
    o.SetKind(5);
    name = "ORDER";
    if (m_error.empty() && !lots) Fail(IndexBasketProblem(constituents, lots));
    return true;
}

bool TransactionBuilder::GroupSplit(std::string& t, std::string& name, std::string& aspect)
{
    const int kind = o.GetKind();
    // Which clients' positions the shares come from depends on the side.
    Side("BuySell");
    if (!m_error.empty()) return false;
    CTRowSet* positions = s.ServerTable("MEMBERSPOSITIONS");
    CTRowSet* portfolio = s.ServerTable("PORTFOL");
    CTRowSet* securities = s.ServerTable("SECURITIES");
    if (!positions || !portfolio || !securities) return false;
    std::vector<Member> members;
    const std::string group = P("AccGroup");
    bool groupFound = false;
    if (CTRowSet* groups = s.ReferenceSet("AccountGroups")) {
        std::lock_guard lock(groups->GetRowsLock());
        const int groupColumn = groups->GetHeader().FindColumn("group");
        if (groupColumn < 0) return false;
        for (int i = 0; i < groups->GetCount() && !groupFound; ++i) {
            const CTRow& row = *groups->GetRow(i);
            if (row.GetText(groupColumn) != group) continue;
            groupFound = true;
            const std::string* clients = row.GetTextByName("clients");
            std::string rest = clients ? *clients : std::string();
            while (!rest.empty()) {
                Member m;
                m.account = CutToken(rest, '@');
                m.tradeAccount = CutToken(rest, ',');
                members.push_back(std::move(m));
            }
        }
    }
    if (!groupFound) {
        Fail(FormatStr(Msg("Группа счетов %s не найдена").c_str(), group.c_str()));
        return false;
    }
    if (members.empty()) return false;
    const bool buy = (P("BuySell") == "B") != (kind == 4);
    const std::string key = P("SecurityKey");
    if (key.size() <= 4) return false;
    const std::string code = TrimRight(key.substr(4));
    const double volume = ParseDouble(P("Volume"));
    const double shareFree = ParseDouble(P("VolumePFree"));
    const double sharePortfolio = ParseDouble(P("VolumePPortf"));
    double strategyLimit = -1;
    if (const std::string strategy = P("Strategy"); !strategy.empty()) {
        const CTRow* row = nullptr;
        if (CTRowSet* strategies = s.ReferenceSet("strategies")) {
            std::lock_guard lock(strategies->GetRowsLock());
            row = strategies->FindRow(strategy);
            if (row) strategyLimit = ParseDouble(row->GetDisplayTextByName("limit"));
        }
        if (!row) {
            Missing(FormatStr(Msg("Стратегия %s больше не доступна").c_str(), strategy.c_str()));
            return false;
        }
    }
    const int mode = shareFree > 0 ? 1 : sharePortfolio > 0 ? 2 : 0;
    double last = 0;
    {
        std::lock_guard lock(securities->GetRowsLock());
        if (const CTRow* row = securities->FindRow(key)) last = DisplayNumber(*row, "ETC_LAST");
    }
    double price = P("MarketLimit") == "L" ? ParseDouble(P("Price")) : last;
    if (kind == 4) {
        bool listed = false;
        if (CTRowSet* reference = s.ReferenceSet("securities")) {
            std::lock_guard lock(reference->GetRowsLock());
            if (const CTRow* row = reference->FindRow(key)) {
                listed = true;
                price = std::max(0.0, DisplayNumber(*row, "baseprice"));
                last = price;
            }
        }
        if (!listed) {
            Missing(InstrumentGoneText(key));
            return false;
        }
    }
    price = std::max(0.0, price);
    const std::string kLastPriceError = Msg("ОШИБКА: Невозможно получить цену последней сделки. Заявка не отправлена!");
    const std::string kRepoPriceError = Msg("ОШИБКА: Невозможно определить расчетную цену РЕПО. Заявка не отправлена!");
    // Without a price nothing can be computed: the order fails with the journal's text.
    if (kind == 3 && mode == 1 && buy && price == 0) {
        FailJournalled(kLastPriceError);
        return false;
    }
    if (kind == 4 && price == 0) {
        FailJournalled(kRepoPriceError);
        return false;
    }
    const int lot = o.GetLotSize();
    // Dividing by a zero price or lot would send orders of no sense.
    if (mode == 2 && price == 0) {
        FailJournalled(kind == 4 ? kRepoPriceError : kLastPriceError);
        return false;
    }
    // A strategy's limit of a buy is counted in lots too.
    if ((mode != 0 || (strategyLimit >= 0 && buy)) && lot <= 0) {
        FailJournalled(Msg("ОШИБКА: Размер лота инструмента не задан. Заявка не отправлена!"));
        return false;
    }
    double total = 0;
    {
        std::lock_guard lock(positions->GetRowsLock());
        for (Member& m : members) {
            const CTRow* row =
                FindPositionRow(*positions, m.account, buy ? "SUR" : m.tradeAccount, buy ? "EQTV" : code);
            double p = 0;
            if (row) {
                if (kind == 3)
                    p = DisplayNumber(*row, buy ? "PLANNEDPOSBUY" : "PLANNEDPOSSELL");
                else
                    p = DisplayNumber(*row, "T0_CURRENTPOS") - DisplayNumber(*row, buy ? "ORDERBUY" : "ORDERSELL");
            }
            m.position = std::max(0.0, p);
            total += m.position;
        }
    }
    {
        std::lock_guard lock(portfolio->GetRowsLock());
        const bool equity = portfolio->GetHeader().FindColumn("EQUITY_ESTIMATION") >= 0;
        for (Member& m : members)
            for (int i = 0; i < portfolio->GetCount(); ++i) {
                const CTRow& row = *portfolio->GetRow(i);
                if (!SameText(row.GetTextByName("MEMBERID"), m.account)) continue;
                m.valuation = DisplayNumber(row, equity ? "EQUITY_ESTIMATION" : "VALUATION");
                break;
            }
    }
    name = kind == 3 ? "ORDER" : "CCP_REPO_ORDER";
    if (total == 0) return true;
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.position > b.position; });
    const std::string savedVolume = P("Volume");
    std::string messages;
    auto report = [&](const std::string& text) {
        s.AddJournalRecord(1, text);
        messages += text + "\n";
    };
    for (const Member& m : members) {
        double lots = 0;
        if (mode == 0)
            lots = m.position / total * volume;
        else if (mode == 1)
            lots = (buy ? m.position / price : m.position) * shareFree / 100 / lot;
        else
            lots = sharePortfolio / 100 * m.valuation / price / lot;
        double count = std::floor(lots);
        if (count <= 0) continue;
        o.SetValue("Account", m.account);
        o.SetValue("FirmAccount", m.tradeAccount);
        o.SetValue("Volume", FormatStr("%.f", count));
        if (strategyLimit >= 0 && buy) {
            double current = 0, orders = 0;
            {
                std::lock_guard lock(positions->GetRowsLock());
                if (const CTRow* row = FindPositionRow(*positions, m.account, m.tradeAccount, code)) {
                    current = DisplayNumber(*row, kind == 4 ? "T0_CURRENTPOS" : "CURRENTPOS");
                    orders = DisplayNumber(*row, "ORDERBUY");
                }
            }
            if (last <= 0) {
                report(FormatStr(Msg(kind == 4 ? "ОШИБКА: Невозможно получить расчетную цену РЕПО. Заявка для клиента "
                                                 "'%s' не отправлена!"
                                               : "ОШИБКА: Невозможно получить цену последней сделки. Заявка для "
                                                 "клиента '%s' не отправлена!")
                                     .c_str(),
                                 m.account.c_str()));
                continue;
            }
            const double allowed = std::floor((strategyLimit * m.valuation / (last * 100) - current - orders) / lot);
            if (allowed <= 0) {
                report(FormatStr(Msg("ОШИБКА: Превышение ограничения стратегии для клиента '%s'. Заявка для "
                                     "данного клиента не отправлена!")
                                     .c_str(),
                                 m.account.c_str()));
                continue;
            }
            if (count > allowed) {
                report(FormatStr(Msg("ВНИМАНИЕ: Превышение ограничения стратегии для клиента '%s'. Отправлена "
                                     "заявка на %.f лотов (вместо %.f лотов)!")
                                     .c_str(),
                                 m.account.c_str(), allowed, count));
                o.SetValue("Volume", FormatStr("%.f", allowed));
            }
        }
        o.SetKind(kind == 3 ? 0 : 22);
        std::string scratch;
        Entry(t, scratch, aspect);
        o.SetKind(kind);
        t += kTransactionSeparator;
    }
    m_warning = messages;
    o.SetValue("Volume", savedVolume);
    return true;
}
}  // namespace kestra::orders
