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
    if (ReferenceRow("securities", {}, key, [this](const CTRow& row) { TakeFigures(row); }) == RowState::There)
        return true;
    Missing(InstrumentGoneText(key));
    return false;
}

bool TransactionBuilder::IndexBasket(std::string& t, std::string& name, std::string& aspect)
{
    Take("BuySell", kRead);
    Take("MarketLimit", kRead);
    if (!m_error.empty()) return false;
    // Each constituent: its key, weight, lots, correction, index weight and
    // price. The lots and their correction are whole numbers, read whole
    // while the order is still the basket.
    struct Constituent {
        std::string key, price;
        long long volume = 0;
    };
    std::vector<Constituent> constituents;
    std::string basket = P("IdxTable");
    while (!basket.empty() && m_error.empty()) {
        std::string record = CutToken(basket, '\x02');
        std::vector<std::string> f;
        while (!record.empty())
            f.push_back(CutToken(record, '\x01'));
        f.resize(6);
        const std::string lots = TakeValue("IdxLots", kRead, f[2]);
        const std::string correction = TakeValue("IdxCorrection", kRead, f[3]);
        for (const std::string& field : f)
            if (std::any_of(field.begin(), field.end(), UntakenByte)) {
                if (m_error.empty()) m_malformed = true;
                Fail(W("Недопустимый символ в составе индексной заявки"));
            }
        if (!m_error.empty()) break;
        // More lots than an order's lots field holds are refused there;
        // these are read only as far as that needs.
        auto read = [](const std::string& text) {
            bool negative = false;
            std::string digits;
            for (char c : text)
                if (c >= '0' && c <= '9')
                    digits += c;
                else if (c == '-')
                    negative = true;
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
            const long long value = digits.size() > 15 ? 999999999999999LL : digits.empty() ? 0 : std::stoll(digits);
            return negative ? -value : value;
        };
        constituents.push_back({f[0], f[5], read(lots) + read(correction)});
    }
    if (!m_error.empty()) return false;
    const bool limit = P("MarketLimit") == "L";
    if (!limit) o.SetValue("Price", "");
    o.SetValue("ImmCancel", " ");
    o.SetKind(0);
    bool lots = false;
    for (const Constituent& c : constituents) {
        o.SetValue("SecurityKey", c.key);
        if (!TakeInstrumentFigures(c.key)) break;
        if (c.volume <= 0) continue;
        lots = true;
        if (limit) o.SetValue("Price", c.price);
        o.SetValue("Volume", std::to_string(c.volume));
        Entry(t, name, aspect);
        if (!m_error.empty()) break;
        t += kTransactionSeparator;
    }
    o.SetKind(5);
    name = "ORDER";
    if (m_error.empty() && !lots) Fail(IndexBasketProblem(static_cast<int>(constituents.size()), lots));
    return true;
}

bool TransactionBuilder::GroupSplit(std::string& t, std::string& name, std::string& aspect)
{
    const int kind = o.GetKind();
    // Which clients' positions the shares come from depends on the side.
    for (std::string_view param : {"BuySell", "MarketLimit", "SecurityKey", "AccGroup", "Price"})
        Take(param, kRead);
    if (!m_error.empty()) return false;
    // The lots, or a share of each client's free money or portfolio: one
    // of them is given.
    const double volume = ParseDouble(P("Volume"));
    const double shareFree = ParseDouble(P("VolumePFree"));
    const double sharePortfolio = ParseDouble(P("VolumePPortf"));
    if (volume <= 0 && shareFree <= 0 && sharePortfolio <= 0) {
        Refuse("Volume", P("Volume"), EmptyValue(P("Volume")) ? FieldProblem::Missing : FieldProblem::Zero, 10);
        return false;
    }
    // The group, its clients and the strategy are the current session's
    // rows, which are no answer until it is read.
    if (!m_whole) {
        Fail(ListsBeingUpdatedText());
        return false;
    }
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
        Fail(FormatStr(W("Группа счетов %s не найдена").c_str(), group.c_str()));
        return false;
    }
    if (members.empty()) return false;
    const bool buy = (P("BuySell") == "B") != (kind == 4);
    const std::string key = P("SecurityKey");
    if (key.size() <= 4) return false;
    const std::string code = TrimRight(key.substr(4));
    double strategyLimit = -1;
    if (const std::string strategy = P("Strategy"); !strategy.empty()) {
        const CTRow* row = nullptr;
        if (CTRowSet* strategies = s.ReferenceSet("strategies")) {
            std::lock_guard lock(strategies->GetRowsLock());
            row = strategies->FindRow(strategy);
            if (row) strategyLimit = ParseDouble(row->GetDisplayTextByName("limit"));
        }
        if (!row) {
            Missing(FormatStr(W("Стратегия %s больше не доступна").c_str(), strategy.c_str()));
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
    const std::string kLastPriceError = W("ОШИБКА: Невозможно получить цену последней сделки. Заявка не отправлена!");
    const std::string kRepoPriceError = W("ОШИБКА: Невозможно определить расчетную цену РЕПО. Заявка не отправлена!");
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
        FailJournalled(W("ОШИБКА: Размер лота инструмента не задан. Заявка не отправлена!"));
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
                report(FormatStr(W(kind == 4 ? "ОШИБКА: Невозможно получить расчетную цену РЕПО. Заявка для клиента "
                                               "'%s' не отправлена!"
                                             : "ОШИБКА: Невозможно получить цену последней сделки. Заявка для "
                                               "клиента '%s' не отправлена!")
                                     .c_str(),
                                 m.account.c_str()));
                continue;
            }
            const double allowed = std::floor((strategyLimit * m.valuation / (last * 100) - current - orders) / lot);
            if (allowed <= 0) {
                report(FormatStr(W("ОШИБКА: Превышение ограничения стратегии для клиента '%s'. Заявка для "
                                   "данного клиента не отправлена!")
                                     .c_str(),
                                 m.account.c_str()));
                continue;
            }
            if (count > allowed) {
                report(FormatStr(W("ВНИМАНИЕ: Превышение ограничения стратегии для клиента '%s'. Отправлена "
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
