// The transaction builder's splits: an index basket becomes one order per
// constituent with lots, an account group's order one per member client.
// Each of those orders is a plain order made afresh, holding what the split
// computed for it and the split order's values its layout writes, and built
// by the same run as any order: its rows looked up in the session's answer,
// every value checked and written by its field's row. The numbers a split
// computes from are the ones the rows' reader gave, never a second reading
// of their text.
#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/TransactionsBuilder.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::orders {

namespace {

// A number of a server table's cell as it shows it, blanks removed: a
// position, a valuation, a last or base price, a strategy's limit. It is
// the decimal the cell shows, exact: what is computed from it is computed
// on the value as written.
ExactNumber DisplayNumber(const CTRow& row, std::string_view column)
{
    std::string text = row.GetDisplayTextByName(column);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return ExactNumber::Parse(text);
}

ExactNumber AtLeastZero(const ExactNumber& value) { return value.Negative() ? ExactNumber(0) : value; }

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

// What names another order (a change's old lots, an order's number) and
// how the split order was entered (the sum it was entered by, its entry by
// lots or by sum) are no member's: a member is entered, by its lots.
bool NoMembersValue(std::string_view param)
{
    return param == "OrderNum" || param == "OldVolume" || param == "Sum" || param == "ValueEntryType";
}

// The instrument list of the orders a basket is split into.
constexpr RowLookup kConstituent{Lookup::Instrument, {}, {}, 16, "Инструмент"};

// Lots beyond this are no lots any order's field holds: its row refuses them.
const ExactNumber& NoLots()
{
    static const ExactNumber lots(1'000'000'000'000'000);
    return lots;
}

// A count of lots as a member's field takes it; one past what the numbers
// hold is more than any field holds, refused by the member's row.
std::string CountText(const ExactNumber& count) { return count.Valid() ? count.WholeText() : NoLots().WholeText(); }

}  // namespace

COrderData TransactionBuilder::MemberOrder(int kind,
                                           std::initializer_list<std::pair<std::string_view, std::string>> given) const
{
    COrderData member(s);
    member.SetKind(kind);
    member.SetAction(kActionEnter);
    const auto isGiven = [&](std::string_view param) {
        return std::any_of(given.begin(), given.end(), [&](const auto& g) { return g.first == param; });
    };
    // Every field of the member's layout has its row: the rows name what
    // the member takes of the split order.
    for (const FieldRow& row : FieldRows())
        if (InKinds(row.kinds, kind) && !row.part && !NoMembersValue(row.param) && !isGiven(row.param))
            member.TakeParam(o, row.param);
    for (const auto& [param, value] : given) {
        member.TakeParam(o, param);
        member.SetValue(param, value);
    }
    return member;
}

bool TransactionBuilder::AppendMember(WrittenText& t, COrderData& member)
{
    const TransactionBuild built = TransactionBuilder(member, m_answer, m_trial).Run();
    if (!built.ok) {
        if (m_error.empty()) {
            m_malformed = built.malformed;
            m_rowGone = built.rowGone;
            m_journalled = built.journalled;
        }
        Fail(built.error);
        return false;
    }
    t += built.text;
    t += kTransactionSeparator;
    std::vector<TextField> carried;
    for (const TextField& f : built.fields) {
        if (!f.row || f.row->part || f.at + f.size > built.text.size()) continue;
        TextField read = f;
        if (f.size > 0) read.read = ReadField(*f.row, std::string_view(built.text).substr(f.at, f.size), f.decimals);
        read.at = read.size = 0;
        carried.push_back(std::move(read));
    }
    m_members.push_back(std::move(carried));
    return true;
}

void TransactionBuilder::TakeWhatEveryMemberCarries()
{
    if (m_members.empty()) return;
    const auto first = [](const std::vector<TextField>& fields, const std::string& param) -> const TextField* {
        for (const TextField& f : fields)
            if (f.param == param) return &f;
        return nullptr;
    };
    for (const TextField& f : m_members.front()) {
        if (first(m_members.front(), f.param) != &f) continue;
        const bool alike = std::all_of(m_members.begin(), m_members.end(), [&](const std::vector<TextField>& member) {
            const TextField* other = first(member, f.param);
            return other && other->read == f.read;
        });
        if (alike) m_read.push_back(f);
    }
}

bool TransactionBuilder::IndexBasket(WrittenText& t, std::string& name)
{
    Decides("BuySell");
    const bool limit = Decides("MarketLimit") == "L";
    if (!m_error.empty()) return false;
    // Each constituent: its key, weight, lots, correction, index weight and
    // price. Its lots and their correction are whole numbers, read once,
    // whole, by the reader that checks them.
    struct Constituent {
        std::string key, price;
        ExactNumber volume;
    };
    std::vector<Constituent> constituents;
    std::string basket = P("IdxTable");
    while (!basket.empty() && m_error.empty()) {
        std::string record = CutToken(basket, '\x02');
        std::vector<std::string> f;
        while (!record.empty())
            f.push_back(CutToken(record, '\x01'));
        f.resize(6);
        const ExactNumber lots = TakeNumberValue("IdxLots", kRead, f[2]);
        const ExactNumber correction = TakeNumberValue("IdxCorrection", kRead, f[3]);
        for (const std::string& field : f)
            if (std::any_of(field.begin(), field.end(), UntakenByte)) {
                if (m_error.empty()) m_malformed = true;
                Fail(W("Недопустимый символ в составе индексной заявки"));
            }
        if (!m_error.empty()) break;
        // Whole lots and their whole correction: their sum is exact, and
        // lots no order's field holds are refused by the constituent's order.
        constituents.push_back({f[0], f[5], lots + correction});
    }
    if (!m_error.empty()) return false;
    bool lots = false;
    for (const Constituent& c : constituents) {
        // Every constituent's instrument is the answer's, whether or not it
        // has lots: the basket goes as the trader made it, or not at all.
        const RowState state = NamedRow(kConstituent, c.key, false);
        if (state != RowState::There) {
            Missing(InstrumentGoneText(AlignLeft(TrimRight(c.key), 16, ' ')));
            return false;
        }
        if (c.volume.Valid() && !c.volume.Positive()) continue;
        lots = true;
        // The constituent's own order, on the basket's client and trade account.
        COrderData order = MemberOrder(0, {{"SecurityKey", c.key},
                                           {"Price", limit ? c.price : std::string()},
                                           {"Volume", CountText(c.volume)},
                                           {"ImmCancel", " "}});
        if (!AppendMember(t, order)) return false;
    }
    name = "ORDER";
    if (!lots) Fail(IndexBasketProblem(static_cast<int>(constituents.size()), lots));
    return true;
}

bool TransactionBuilder::GroupSplit(WrittenText& t, std::string& name)
{
    const int kind = o.GetKind();
    // Which clients' positions the shares come from depends on the side.
    for (std::string_view param : {"BuySell", "MarketLimit", "SecurityKey", "AccGroup"})
        Decides(param);
    // The lots (for a REPO order entered by its sum, the sum), or a share of
    // each client's free money or portfolio: one of them is given. Each
    // number is the one its field's reader gave.
    const bool bySum = kind == 4 && EnteredBySum();
    const char* amount = bySum ? "Sum" : "Volume";
    ExactNumber volume = DecidesNumber(amount);
    const ExactNumber shareFree = DecidesNumber("VolumePFree");
    const ExactNumber sharePortfolio = DecidesNumber("VolumePPortf");
    const ExactNumber typedPrice = DecidesNumber("Price");
    if (!m_error.empty()) return false;
    if (!volume.Positive() && !shareFree.Positive() && !sharePortfolio.Positive()) {
        Refuse(amount, P(amount), EmptyValue(P(amount)) ? FieldProblem::Missing : FieldProblem::Zero, bySum ? 16 : 10);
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
    const RowState groupState = ReferenceRow("AccountGroups", "group", group, [&](const CTRow& row) {
        const std::string* clients = row.GetTextByName("clients");
        std::string rest = clients ? *clients : std::string();
        while (!rest.empty()) {
            Member m;
            m.account = CutToken(rest, '@');
            m.tradeAccount = CutToken(rest, ',');
            members.push_back(std::move(m));
        }
    });
    if (groupState != RowState::There) {
        Missing(RowGoneText(W("Портфель"), group));
        return false;
    }
    if (members.empty()) return false;
    const bool buy = (P("BuySell") == "B") != (kind == 4);
    const std::string key = P("SecurityKey");
    if (key.size() <= 4) return false;
    const std::string code = TrimRight(key.substr(4));
    // No strategy, no limit.
    std::optional<ExactNumber> strategyLimit;
    if (const std::string strategy = Decides("Strategy"); !strategy.empty()) {
        const RowState state = ReferenceRow("strategies", {}, strategy,
                                            [&](const CTRow& row) { strategyLimit = DisplayNumber(row, "limit"); });
        if (state != RowState::There) {
            Missing(FormatStr(W("Стратегия %s больше не доступна").c_str(), strategy.c_str()));
            return false;
        }
    }
    const int mode = shareFree.Positive() ? 1 : sharePortfolio.Positive() ? 2 : 0;
    ExactNumber last;
    {
        std::lock_guard lock(securities->GetRowsLock());
        if (const CTRow* row = securities->FindRow(key)) last = DisplayNumber(*row, "ETC_LAST");
    }
    ExactNumber price = P("MarketLimit") == "L" ? typedPrice : last;
    if (kind == 4) {
        // Priced at the instrument's base price, which its row gives.
        const RowState state = ReferenceRow("securities", {}, key, [&](const CTRow& row) {
            price = AtLeastZero(DisplayNumber(row, "baseprice"));
            last = price;
        });
        if (state != RowState::There) {
            Missing(InstrumentGoneText(key));
            return false;
        }
    }
    price = AtLeastZero(price);
    const std::string kLastPriceError = W("ОШИБКА: Невозможно получить цену последней сделки. Заявка не отправлена!");
    const std::string kRepoPriceError = W("ОШИБКА: Невозможно определить расчетную цену РЕПО. Заявка не отправлена!");
    // Without a price nothing can be computed: the order fails with the journal's text.
    if (kind == 3 && mode == 1 && buy && price.IsZero()) {
        FailJournalled(kLastPriceError);
        return false;
    }
    if (kind == 4 && price.IsZero()) {
        FailJournalled(kRepoPriceError);
        return false;
    }
    const int lot = o.GetLotSize();
    // Dividing by a zero price or lot would send orders of no sense.
    if (mode == 2 && price.IsZero()) {
        FailJournalled(kind == 4 ? kRepoPriceError : kLastPriceError);
        return false;
    }
    // A strategy's limit of a buy is counted in lots too, and so is a sum.
    const bool limited = strategyLimit && !strategyLimit->Negative() && buy;
    if ((mode != 0 || bySum || limited) && lot <= 0) {
        FailJournalled(W("ОШИБКА: Размер лота инструмента не задан. Заявка не отправлена!"));
        return false;
    }
    if (bySum && mode == 0) {
        // The sum buys the lots its form estimated, at the base price: those
        // are shared out, each client's order by its lots.
        const std::optional<ExactNumber> lots = RepoLotsOfSum(volume, lot, price);
        volume = lots ? *lots : ExactNumber(0);
    }
    ExactNumber total;
    {
        std::lock_guard lock(positions->GetRowsLock());
        for (Member& m : members) {
            const CTRow* row =
                FindPositionRow(*positions, m.account, buy ? "SUR" : m.tradeAccount, buy ? "EQTV" : code);
            ExactNumber p;
            if (row) {
                if (kind == 3)
                    p = DisplayNumber(*row, buy ? "PLANNEDPOSBUY" : "PLANNEDPOSSELL");
                else
                    p = DisplayNumber(*row, "T0_CURRENTPOS") - DisplayNumber(*row, buy ? "ORDERBUY" : "ORDERSELL");
            }
            m.position = AtLeastZero(p);
            total = total + m.position;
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
    if (total.IsZero()) return true;
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return (b.position - a.position).Negative(); });
    // What became of each client, told once every member's order is built:
    // an order refused for one member goes out for none.
    std::vector<std::string> reports;
    auto report = [&](const std::string& text) { reports.push_back(text); };
    // Whether any client's share came to a whole lot.
    bool reached = false;
    const ExactNumber hundred(100), lots(lot);
    for (const Member& m : members) {
        // Each count is the quotient of the values as written, rounded down.
        ExactNumber count;
        if (mode == 0)
            count = ExactNumber::Count(m.position * volume, total);
        else if (mode == 1)
            count = ExactNumber::Count((buy ? m.position / price : m.position) * shareFree, hundred * lots);
        else
            count = ExactNumber::Count(sharePortfolio * m.valuation, hundred * price * lots);
        if (count.Valid() && !count.Positive()) continue;
        reached = true;
        // The group's order names the last client handled, as its form shows it after a send.
        o.SetValue("Account", m.account);
        o.SetValue("FirmAccount", m.tradeAccount);
        if (limited) {
            ExactNumber current, orders;
            {
                std::lock_guard lock(positions->GetRowsLock());
                if (const CTRow* row = FindPositionRow(*positions, m.account, m.tradeAccount, code)) {
                    current = DisplayNumber(*row, kind == 4 ? "T0_CURRENTPOS" : "CURRENTPOS");
                    orders = DisplayNumber(*row, "ORDERBUY");
                }
            }
            if (!last.Positive()) {
                report(FormatStr(W(kind == 4 ? "ОШИБКА: Невозможно получить расчетную цену РЕПО. Заявка для клиента "
                                               "'%s' не отправлена!"
                                             : "ОШИБКА: Невозможно получить цену последней сделки. Заявка для "
                                               "клиента '%s' не отправлена!")
                                     .c_str(),
                                 m.account.c_str()));
                continue;
            }
            const ExactNumber allowed =
                ExactNumber::Count(*strategyLimit * m.valuation / (last * hundred) - current - orders, lots);
            if (allowed.Valid() && !allowed.Positive()) {
                report(FormatStr(W("ОШИБКА: Превышение ограничения стратегии для клиента '%s'. Заявка для "
                                   "данного клиента не отправлена!")
                                     .c_str(),
                                 m.account.c_str()));
                continue;
            }
            if (allowed.Valid() && (!count.Valid() || (allowed - count).Negative())) {
                report(FormatStr(W("ВНИМАНИЕ: Превышение ограничения стратегии для клиента '%s'. Отправлена "
                                   "заявка на %s лотов (вместо %s лотов)!")
                                     .c_str(),
                                 m.account.c_str(), CountText(allowed).c_str(), CountText(count).c_str()));
                count = allowed;
            }
        }
        // The member's own order: a plain order, or one of REPO with the
        // central counterparty by its lots, of its client and trade account.
        const std::string counted = CountText(count);
        COrderData order =
            kind == 3 ? MemberOrder(0, {{"Account", m.account}, {"FirmAccount", m.tradeAccount}, {"Volume", counted}})
                      : MemberOrder(22, {{"Account", m.account},
                                         {"FirmAccount", m.tradeAccount},
                                         {"Volume", counted},
                                         {"ValueEntryType", "Q"}});
        if (!AppendMember(t, order)) break;
    }
    if (!m_error.empty()) return false;
    // The shares came to no whole lot for any client: an order of none
    // would say only that it holds nothing, not why.
    if (!reached) {
        Fail(W("Доля каждого клиента портфеля меньше одного лота"));
        return false;
    }
    for (const std::string& text : reports) {
        m_journal.push_back(text);
        m_warning += text + "\n";
    }
    return true;
}
}  // namespace kestra::orders
