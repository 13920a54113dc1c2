/*
 * Runs the index order form: it keeps a basket of constituents as cell texts, prices it from the
 * server tables and turns the amount into lots. User events and the timer end in RefreshFromMarket
 * when prices, positions or the side may differ, or in CorrectOrRecalculate when only the amount
 * or a cell changed; the first ends in the second, which shows the result. LoadFromOrder and
 * SaveToOrder carry the basket and the form's switches to and from the order's parameters.
 * Reference rows are read under their table's row lock, and steps that must agree with one another
 * run inside one held reference reading.
 */
#include "terminal/orderforms/presenters/IndexOrderPresenter.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormFields.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/orders/Transactions.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace x = ids::idx;
using idx::BasketRow;

namespace {

// The top of the up-down control in tenths of a percent: 1000 is 100.0 %.
constexpr int kSpinMax = 1000;
// The boards of the stock market, for instruments named by code alone.
constexpr int kStockMarket = 8;
// The separators inside `IdxTable`. SaveToOrder writes them and LoadFromOrder splits on them, so
// the two must change together; the cell texts are stored without escaping.
constexpr char kFieldEnd = '\x01';
constexpr char kRecordEnd = '\x02';

// Blanks are taken out of the shown text because callers parse it as a number or put it in a cell
// that is parsed later.
std::string Display(const CTRow& row, std::string_view column) { return NoBlanks(row.GetDisplayTextByName(column)); }

// Scans for the first row that matches all three texts, ignoring case and trailing blanks. The
// result points into `rows`, so the caller holds the rows lock for as long as it uses it. Note
// that `account` is matched against CURRCODE and `member` against MEMBERID.
const CTRow* PositionRow(const CTRowSet& rows, std::string_view member, std::string_view account, std::string_view code)
{
    for (int i = 0; i < rows.GetCount(); ++i) {
        const CTRow& row = *rows.GetRow(i);
        if (cp1251::EqualNoCase(TrimRight(rows::Raw(row, "MEMBERID")), member) &&
            cp1251::EqualNoCase(TrimRight(rows::Raw(row, "CURRCODE")), account) &&
            cp1251::EqualNoCase(TrimRight(rows::Raw(row, "ETC_SECCODE")), code))
            return &row;
    }
    return nullptr;
}

// Splits at each field end and keeps empty fields, since a field is known by its position: n
// separators give n + 1 fields, and an empty record gives one empty field.
std::vector<std::string> Fields(std::string record)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = record.find(kFieldEnd, from)) != std::string::npos; from = at + 1)
        out.push_back(record.substr(from, at - from));
    out.push_back(record.substr(from));
    return out;
}

}  // namespace

// Takes the reference table's row lock itself and returns a copy, so the result outlives a reload.
// No order and no table give the same empty answer as a key that is not found.
std::optional<std::string> IndexOrderPresenter::SecurityCode(const std::string& key) const
{
    // None for a basket row whose instrument is not in the reference table.
    const CTRowSet* reference = Order() ? Order()->Services().ReferenceSet("securities") : nullptr;
    if (!reference) return std::nullopt;
    std::lock_guard lock(reference->GetRowsLock());
    const CTRow* row = reference->FindRow(key);
    if (!row) return std::nullopt;
    return TrimRight(rows::Raw(*row, "etc_seccode"));
}

std::vector<RowList> IndexOrderPresenter::RowLists() const
{
    std::vector<RowList> lists = OrderFormPresenter::RowLists();
    std::erase_if(lists, [](const RowList& list) { return list.id == ids::kSecurity; });
    return lists;
}

// A selection other than 1, no selection included, counts as the minimal correction.
idx::CorrectionMode IndexOrderPresenter::Mode() const
{
    return m_view.Combo(x::kCorrectionMode).Selection() == 1 ? idx::CorrectionMode::kClosest
                                                             : idx::CorrectionMode::kMinimal;
}

// As the form takes it: an amount it refuses buys nothing.
ExactNumber IndexOrderPresenter::Amount() const { return TakenNumber(x::kAmount); }

void IndexOrderPresenter::Start()
{
    orders::IOrderCombo& modes = m_view.Combo(x::kCorrectionMode);
    modes.Clear();
    // The order of the entries matters: Mode, LoadFromOrder and SaveToOrder take selection 1 as
    // the closest approximation.
    modes.AddItem(W("Мин. коррекция"), 0);
    modes.AddItem(W("Макс. приближение"), 1);
    modes.Select(0);
    m_view.SetChecked(ids::kBuy, true);
    m_view.SetChecked(ids::kSell, false);
    m_view.SetChecked(x::kAutoRefresh, true);
    m_view.SetChecked(x::kAutoCorrect, true);
    m_view.SetChecked(x::kAllMoney, false);
    m_view.Show(x::kFillFromPositions, false);
    // Until this is set, OnTextChanged ignores the correction field and OnSpinStep does nothing,
    // so setting up the controls cannot overwrite the correction kept in the settings.
    m_initialized = true;
    // A period below 100 ms is raised to 100, so a setting of 0 does not make the timer fire
    // without pause.
    m_controls.StartTimer(std::max(100, m_settings.RefreshMs()));
    InitialUpdate();
}

// Without an order no command is carried out, so the handlers called from here, such as AddChosen
// and FillFromPositions, use Order() without testing it.
void IndexOrderPresenter::OnCommand(int id)
{
    COrderData* order = Order();
    if (!order) return;
    switch (id) {
    case ids::kSecurity: orders::OnSecuritySelected(*order, m_view.Combo(ids::kSecurity)); break;
    case ids::kClient:
    case ids::kFirmAccount: OnAccountChoice(id); break;
    case x::kAdd: AddChosen(); break;
    case ids::kBuy:
    case ids::kSell: OnSide(); break;
    case ids::kLimit:
    case ids::kMarket:
        // The two boxes are kept exclusive by hand: the other one is cleared, then the clicked one
        // is set, which also keeps it checked when it is clicked twice.
        m_view.SetChecked(id == ids::kLimit ? ids::kMarket : ids::kLimit, false);
        m_view.SetChecked(id, true);
        UpdateControls();
        break;
    case x::kAutoCorrect:
    case x::kCorrectionMode:
        // Switching the correction off changes no lots: the corrections already made stay in their
        // cells as a starting point for hand edits.
        if (AutoCorrectOn()) {
            idx::AutoCorrect(m_basket, Amount(), Buy(), Mode());
            Show();
        }
        break;
    case x::kAllMoney:
        UpdateControls();
        // Checking the box reads the amount from the account's money row; unchecking it leaves the
        // last amount in the field, now open for typing.
        if (m_view.Checked(x::kAllMoney)) RefreshFromMarket();
        break;
    case x::kAutoRefresh:
        if (m_view.Checked(x::kAutoRefresh)) RefreshFromMarket();
        UpdateControls();
        break;
    case x::kImport: {
        const std::string path = m_controls.ChooseWeightFile();
        if (!path.empty()) ImportWeights(path);
        break;
    }
    case x::kFillFromPositions: FillFromPositions(); break;
    case ids::kWithdraw: break;  // shown as on the other forms; this form withdraws nothing
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

// A new amount needs only the arithmetic on the figures already in the basket, while a new price
// correction changes the corrected prices and so goes through a full refresh.
void IndexOrderPresenter::OnTextChanged(int id)
{
    if (!Order()) return;
    if (id == x::kAmount) {
        CorrectOrRecalculate();
        UpdateControls();
    } else if (id == x::kCorrection && m_initialized) {
        // A correction the form refuses corrects nothing.
        if (const std::optional<ExactNumber> percent = NumberOf(x::kCorrection)) SetCorrection(*percent, false);
    }
}

// The one place where the correction changes after loading. It is remembered in the settings with
// four decimals, and the control that did not cause the change is brought into line: the text
// after a spin step, the spin after typing.
void IndexOrderPresenter::SetCorrection(const ExactNumber& percent, bool fromSpin)
{
    m_correction = percent;
    const double value = ParseDouble(percent.Text(4));
    m_settings.SetPriceCorrection(value);
    if (fromSpin) {
        m_view.SetText(x::kCorrection, percent.Text(2));
    } else if (!percent.Negative() && !(ExactNumber(100) - percent).Negative()) {
        m_spin = static_cast<int>(AtoI((percent * ExactNumber(10)).Floor().WholeText()));
        m_controls.SetSpinPosition(m_spin);
    }
    RefreshFromMarket();
}

// Steps from the spin's own position, not from the typed text: with 2.57 typed the position is 25,
// and one step up makes the correction 2.6. At either end the clamp holds the position.
void IndexOrderPresenter::OnSpinStep(int delta)
{
    if (!m_initialized || !Order()) return;
    m_spin = std::clamp(m_spin + delta, 0, kSpinMax);
    m_controls.SetSpinPosition(m_spin);
    SetCorrection(ExactNumber(m_spin) / ExactNumber(10), true);
}

void IndexOrderPresenter::OnTimer()
{
    if (!Order() || !m_view.Checked(x::kAutoRefresh)) return;
    // A reload under way keeps the prices as they are until the next tick:
    // the tick does not wait for it.
    const tables::ReferenceReading reading = Order()->Services().HoldReferenceSets(false);
    // The reading stays held to the end of the method, so the refresh and the check of the send
    // button see the same reference rows.
    if (!reading.Held()) return;
    RefreshFromMarket();
    UpdateControls();
}

void IndexOrderPresenter::OnSide()
{
    // All the money applies to a purchase only. The box is cleared before the refresh, which would
    // otherwise replace the amount with the money row's PLANNEDPOSSELL figure.
    if (!Buy() && m_view.Checked(x::kAllMoney)) m_view.SetChecked(x::kAllMoney, false);
    RefreshFromMarket();
    UpdateControls();
}

// The common last step of every change to the basket's inputs. It reads the amount, side and mode
// afresh from the form. Automatic correction resets the hand corrections, so OnCellEdited switches
// it off before coming here with one.
void IndexOrderPresenter::CorrectOrRecalculate()
{
    if (AutoCorrectOn())
        idx::AutoCorrect(m_basket, Amount(), Buy(), Mode());
    else
        idx::Recalculate(m_basket, Amount(), Buy());
    Show();
}

bool IndexOrderPresenter::AddConstituent(const std::string& security, int& row)
{
    // Set before the first return, because callers tell the two failures apart by it:
    // LoadFromOrder keeps a constituent that left -1 here and skips one that is already in the
    // basket.
    row = -1;
    const CTRowSet* reference = Order() ? Order()->Services().ReferenceSet("securities") : nullptr;
    if (!reference) return false;
    std::string lot, name, code;
    {
        // The texts are copied while the lock is held and `ref` is not used after it, so the
        // basket and the settings are worked on with the table unlocked.
        std::lock_guard lock(reference->GetRowsLock());
        const CTRow* ref = reference->FindRow(security);
        if (!ref) return false;
        lot = Display(*ref, "etc_lotsize");
        name = rows::Raw(*ref, "etc_shortname");
        code = TrimRight(rows::Raw(*ref, "etc_seccode"));
    }
    // For a duplicate, `row` becomes the existing row, and its cells, with the weights and
    // corrections in them, are left untouched.
    if (!m_basket.Add(security, row)) return false;
    BasketRow& added = m_basket.rows[static_cast<std::size_t>(row)];
    added.cells[idx::kLot] = lot;
    std::string weight;
    if (m_settings.DefaultWeight(security, weight)) added.cells[idx::kIndexWeight] = weight;
    added.cells[idx::kName] = name;
    // The list is searched to its end, so if a code occurred twice the later volume would stand.
    for (const auto& [c, volume] : m_settings.IssueVolumes())
        if (c == code) added.cells[idx::kIssueVolume] = volume;
    return true;
}

// The basket a new order starts with: LoadFromOrder calls this when the order carries no
// `IdxTable`, under the reading it already holds. Codes without a stock-market row are passed
// over.
void IndexOrderPresenter::FillFromIssueVolumes()
{
    m_basket.Clear();
    for (const auto& [code, volume] : m_settings.IssueVolumes()) {
        const std::string key = m_settings.FindSecurityKey(code, kStockMarket);
        int row = -1;
        if (!key.empty()) AddConstituent(key, row);
    }
    m_controls.FocusRow(-1);
    RefreshFromMarket();
}

void IndexOrderPresenter::FillFromPositions()
{
    COrderData& o = *Order();
    CTRowSet* positions = o.Services().ServerTable("MEMBERSPOSITIONS");
    // This return and the one for absent columns come before the basket is cleared, so a fill that
    // cannot be made leaves the trader's basket as it was.
    if (!positions) return;
    // The instruments are found in one answer: a reload under way is waited for.
    const tables::ReferenceReading reading = o.Services().HoldReferenceSets(true);
    // The codes are collected first and the positions lock is released before instruments are
    // looked up, so AddConstituent never takes the reference lock inside it. A code listed twice
    // is added once.
    std::vector<std::string> codes;
    {
        std::lock_guard lock(positions->GetRowsLock());
        if (!rows::HasColumn(*positions, "MEMBERID") || !rows::HasColumn(*positions, "CURRCODE") ||
            !rows::HasColumn(*positions, "ETC_SECCODE"))
            return;
        const std::string account = TrimRight(o.GetParamValue("Account")),
                          trade = TrimRight(o.GetParamValue("FirmAccount"));
        for (int i = 0; i < positions->GetCount(); ++i) {
            const CTRow& row = *positions->GetRow(i);
            if (TrimRight(rows::Raw(row, "MEMBERID")) == account && TrimRight(rows::Raw(row, "CURRCODE")) == trade)
                codes.push_back(TrimRight(rows::Raw(row, "ETC_SECCODE")));
        }
    }
    // The fill replaces the basket: weights and corrections entered before are dropped, and new
    // rows start from the weights and volumes in the settings.
    m_basket.Clear();
    for (const std::string& code : codes) {
        const std::string key = m_settings.FindSecurityKey(code, kStockMarket);
        int row = -1;
        if (!key.empty()) AddConstituent(key, row);
    }
    m_controls.FocusRow(-1);
    RefreshFromMarket();
}

void IndexOrderPresenter::AddChosen()
{
    orders::IOrderCombo& securities = m_view.Combo(ids::kSecurity);
    const std::string key = orders::ChosenKey(securities);
    if (key.empty()) return;
    int row = -1;
    bool added = false;
    {
        // The instrument is found, and the basket priced, in one answer.
        const tables::ReferenceReading reading = Order()->Services().HoldReferenceSets(true);
        added = AddConstituent(key, row);
        RefreshFromMarket();
    }
    m_controls.FocusRow(-1);
    // Still -1 means the key has no reference row, so there is nothing to focus. An instrument
    // already in the basket is not added again, but its row gets the focus, which shows the trader
    // where it is.
    if (row < 0) return;
    m_controls.FocusRow(row);
    if (added) UpdateControls();
}

void IndexOrderPresenter::DeleteRows(int firstRow, int lastRow)
{
    // Grid rows: the header is 0, the totals row follows the constituents.
    const int first = std::max(firstRow, 1), last = std::min(lastRow, m_basket.Size());
    if (last >= first) {
        const int count = last - first + 1;
        // Grid row n is element n - 1 and the end of an erase is exclusive: grid rows 2 to 3 erase
        // elements 1 and 2.
        if (m_controls.AskYesNo(FormatStr(W("Удалить %d выбранных строк?").c_str(), count)))
            m_basket.rows.erase(m_basket.rows.begin() + (first - 1), m_basket.rows.begin() + last);
    }
    RefreshFromMarket();
    UpdateControls();
}

void IndexOrderPresenter::OnCellEdited(int row, int column, const std::string& text)
{
    // Edits in the header and in the totals row are ignored.
    if (row < 1 || row > m_basket.Size()) return;
    BasketRow& r = m_basket.rows[static_cast<std::size_t>(row - 1)];
    if (column == idx::kIssueVolume) {
        // Volumes are whole, so 1200.7 is kept as 1200. The settings keep them by security code,
        // from where AddConstituent and FillFromIssueVolumes take them again; a row whose code
        // cannot be found changes in this basket only.
        r.cells[column] = ExactNumber::Parse(text).Floor().WholeText();
        if (const std::optional<std::string> code = SecurityCode(r.security))
            m_settings.SetIssueVolume(*code, r.cells[column]);
    } else if (column == idx::kCorrection) {
        r.cells[column] = std::to_string(AtoI(text));
        // A hand correction would be replaced at once by the automatic one.
        m_view.SetChecked(x::kAutoCorrect, false);
    } else {
        // Text typed in another column is not taken over: the basket keeps its own cell.
        UpdateControls();
        return;
    }
    CorrectOrRecalculate();
    UpdateControls();
}

void IndexOrderPresenter::OnCellDoubleClicked(int row, int column)
{
    // Only a double click on the header of the index weight column acts. Index weights of 2 and 6
    // become 0.25 and 0.75, and the lots are then worked out anew.
    if (row != 0 || column != idx::kIndexWeight) return;
    idx::NormalizeWeights(m_basket);
    CorrectOrRecalculate();
    UpdateControls();
}

// Brings the basket up to date in a fixed order: codes, prices, current lots, the amount when all
// the money is used, current values, then lots. Later steps parse the cells written by earlier
// ones, so the order must stay. The two server tables are locked one after the other, not
// together.
void IndexOrderPresenter::RefreshFromMarket()
{
    COrderData* order = Order();
    if (!order) return;
    orders::OrderServices& services = order->Services();
    CTRowSet* securities = services.ServerTable("SECURITIES");
    CTRowSet* positions = services.ServerTable("MEMBERSPOSITIONS");
    if (!securities || !positions) {
        // Only the market's figures need both tables: the basket shows what
        // it holds without them.
        Show();
        return;
    }
    // The instruments' codes and their prices are read from one answer. An
    // instrument missing while the session's answer is still to be read may
    // be coming back: its row keeps its last prices.
    const orders::ReferenceAnswer answer(services);
    // These three run parallel to the basket's rows. An empty key or code marks an instrument that
    // was not found, and `kept` marks those whose cells both loops must leave alone.
    std::vector<std::string> keys, codes;
    std::vector<bool> kept;
    for (const BasketRow& row : m_basket.rows) {
        const std::optional<std::string> code = SecurityCode(row.security);
        keys.push_back(code ? row.security : std::string());
        codes.push_back(code.value_or(std::string()));
        kept.push_back(!code && SecurityState(answer, row.security) == orders::RowState::Unread);
    }
    {
        std::lock_guard lock(securities->GetRowsLock());
        const bool hasStep = rows::HasColumn(*securities, "ETC_MINSTEP");
        const bool hasLast = rows::HasColumn(*securities, "ETC_LAST");
        const bool hasValuation = rows::HasColumn(*securities, "ETC_WAPRICE");
        for (std::size_t i = 0; i < m_basket.rows.size(); ++i) {
            if (kept[i]) continue;
            idx::Cells& cells = m_basket.rows[i].cells;
            // Cleared before the look-up, so that an instrument without a server row shows blanks
            // and not a price from an earlier refresh.
            cells[idx::kCorrectedPrice].clear();
            cells[idx::kLastPrice].clear();
            cells[idx::kValuation].clear();
            const CTRow* row = keys[i].empty() ? nullptr : securities->FindRow(keys[i]);
            if (!row) continue;
            // Without a step column prices are rounded down to whole units.
            const ExactNumber step = hasStep ? ExactNumber::Parse(Display(*row, "ETC_MINSTEP")) : ExactNumber(1);
            if (hasLast) {
                cells[idx::kLastPrice] = Display(*row, "ETC_LAST");
                const int decimals = rows::HasColumn(*securities, "ETC_DECIMALS") ? AtoI(Display(*row, "ETC_DECIMALS"))
                                                                                  : row->GetDecimals();
                // For example, a last price of 101.37 with step 0.05 and a correction of 1 % gives
                // 102.3837 for buy, floored to 102.35, and 100.3563 for sell, floored to 100.35.
                cells[idx::kCorrectedPrice] =
                    idx::CorrectedPrice(ExactNumber::Parse(cells[idx::kLastPrice]), step, m_correction, Buy())
                        .Text(std::max(0, decimals));
            }
            if (hasValuation) cells[idx::kValuation] = Display(*row, "ETC_WAPRICE");
        }
    }
    {
        std::lock_guard lock(positions->GetRowsLock());
        const std::string account = TrimRight(order->GetParamValue("Account")),
                          trade = TrimRight(order->GetParamValue("FirmAccount"));
        for (std::size_t i = 0; i < m_basket.rows.size(); ++i) {
            if (kept[i]) continue;
            idx::Cells& cells = m_basket.rows[i].cells;
            const CTRow* row = codes[i].empty() ? nullptr : PositionRow(*positions, account, trade, codes[i]);
            // The position is divided by the lot size: 250 pieces in lots of 10 are 25 lots. An
            // empty or zero lot size counts as 1, so there is no division by zero. No position row
            // gives an empty cell, not 0.
            cells[idx::kCurrentLots] = row ? (ExactNumber::Parse(Display(*row, "CURRENTPOS")) /
                                              ExactNumber(std::max(1, AtoI(cells[idx::kLot]))))
                                                 .Text(0)
                                           : std::string();
        }
        // Has to come before CorrectOrRecalculate, which reads the amount back from this field.
        if (m_view.Checked(x::kAllMoney)) {
            // Without the account's money row the amount stays as typed.
            if (const CTRow* money = PositionRow(*positions, account, "SUR", "EQTV"))
                m_view.SetText(x::kAmount, Display(*money, Buy() ? "PLANNEDPOSBUY" : "PLANNEDPOSSELL"));
        }
    }
    idx::CurrentValues(m_basket);
    CorrectOrRecalculate();
}

std::string IndexOrderPresenter::ControlCaption(int id) const
{
    switch (id) {
    case x::kAmount: return W("Сумма");
    case x::kCorrection: return W("Коррекция цены, %");
    default: return OrderFormPresenter::ControlCaption(id);
    }
}

// Rebuilds the whole form from the order. Each list is filled before its selection is used, and
// the trade accounts come after the clients because they are filled from the chosen client.
// Without an order the form shows an empty basket.
void IndexOrderPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    // Copied before the clearing, because rows that are no longer in the reference table take
    // their cells from it below.
    const idx::IndexBasket shown = m_basket;
    m_basket.Clear();
    if (order) {
        COrderData& o = *order;
        // The lists and the basket are filled from one answer.
        const tables::ReferenceReading reading = o.Services().HoldReferenceSets(true);
        m_loading = true;
        orders::FillKindCombo(o, m_view.Combo(ids::kKind));
        orders::FillActionCombo(o, m_view.Combo(ids::kAction));
        OnActionChanged();
        orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
        orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
        orders::OnFirmAccountSelected(o, m_view.Combo(ids::kFirmAccount));
        orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
        orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
        m_view.SetText(x::kAmount, NoBlanks(o.GetParamValue("Sum")));
        m_view.SetChecked(x::kAllMoney, o.GetParamValue("IdxAllMoney") == "1");
        // A stored flag the build refuses checks none of its choices, named.
        const std::optional<std::string> type = StoredFlag("MarketLimit", {ids::kMarket, ids::kLimit});
        m_view.SetChecked(ids::kMarket, type && *type == "M");
        m_view.SetChecked(ids::kLimit, type && *type != "M");
        // The side is the stored one: a sell basket reopens as a sale.
        if (o.HasParam("BuySell")) {
            const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
            m_view.SetChecked(ids::kSell, side && *side == "S");
            m_view.SetChecked(ids::kBuy, side && *side != "S");
        }
        m_view.Combo(x::kCorrectionMode).Select(AtoI(o.GetParamValue("IdxAutoCorrAlg")) == 1 ? 1 : 0);
        // An order without these parameters leaves the boxes as they are; a stored value other
        // than "0" checks them.
        if (o.HasParam("IdxAutoCorr")) m_view.SetChecked(x::kAutoCorrect, o.GetParamValue("IdxAutoCorr") != "0");
        if (o.HasParam("IdxAutoUpdate")) m_view.SetChecked(x::kAutoRefresh, o.GetParamValue("IdxAutoUpdate") != "0");
        const std::string stored = o.GetParamValue("IdxPriceCorr");
        // The order's own correction wins over the one remembered in the settings, which serves
        // only when the order has none.
        m_correction =
            stored.empty() ? ExactNumber::FromDouble(m_settings.PriceCorrection(), 6) : ExactNumber::Parse(stored);
        m_view.SetText(x::kCorrection, m_correction.Text(2));
        // Only the spin is limited to its range, the correction itself is not: 2.57 puts it at 25,
        // 150 at 1000 and a negative value at 0.
        m_spin = std::clamp(AtoI((m_correction * ExactNumber(10)).Floor().WholeText()), 0, kSpinMax);
        m_controls.SetSpinPosition(m_spin);
        const std::string table = o.GetParamValue("IdxTable");
        if (table.empty()) {
            FillFromIssueVolumes();
        } else {
            std::size_t from = 0;
            while (from < table.size()) {
                std::size_t end = table.find(kRecordEnd, from);
                // A last record without its end mark is read as well.
                if (end == std::string::npos) end = table.size();
                std::vector<std::string> f = Fields(table.substr(from, end - from));
                from = end + 1;
                // A record with fewer fields gets empty ones, so the indexes below always exist.
                // The sixth field, the corrected price, is not read back: the refresh at the end
                // works it out.
                f.resize(6);
                int row = -1;
                if (!AddConstituent(f[0], row)) {
                    // An instrument missing stays in the basket as it was
                    // shown, its last prices too: while the session's answer
                    // is still to be read it may be coming back, and the
                    // refill that follows the answer shows it again; once the
                    // answer is read it is gone, and the form names it and
                    // holds the send off, so that nothing the trader put in
                    // the basket is left out of it without a word.
                    if (row >= 0 || !m_basket.Add(f[0], row)) continue;
                    idx::Cells& cells = m_basket.rows[static_cast<std::size_t>(row)].cells;
                    // A constituent that was not on the form before is named by its key without
                    // the first four characters, or by the whole key when it is no longer than
                    // that.
                    if (const int before = shown.Find(f[0]); before >= 0)
                        cells = shown.rows[static_cast<std::size_t>(before)].cells;
                    else
                        cells[idx::kName] = f[0].size() > 4 ? TrimRight(f[0].substr(4)) : f[0];
                }
                idx::Cells& cells = m_basket.rows[static_cast<std::size_t>(row)].cells;
                // Written last, so that the stored weight replaces the default one set by
                // AddConstituent, and the stored lots and corrections replace those copied from
                // the shown basket.
                cells[idx::kFileWeight] = f[1];
                cells[idx::kLots] = f[2];
                cells[idx::kCorrection] = f[3];
                cells[idx::kIndexWeight] = f[4];
            }
        }
        m_loading = false;
        RefreshFromMarket();
    }
    Show();
    UpdateControls();
}

// Sets what can be edited and sent from the state of the boxes and the basket; it changes neither,
// so it can be called after every action. A market order takes no price correction, and the amount
// is closed while all the money is used.
void IndexOrderPresenter::UpdateControls()
{
    const bool buy = Buy();
    m_view.Enable(x::kAllMoney, buy);
    m_view.Enable(x::kAmount, !m_view.Checked(x::kAllMoney));
    const bool limit = !m_view.Checked(ids::kMarket);
    m_view.Enable(x::kCorrection, limit);
    m_view.Enable(x::kCorrectionSpin, limit);
    // A basket that makes no order is not sent: the form says why. Nor is
    // one whose instrument has left the session's whole answer: the form
    // names it, as the send would. A reload under way is not waited for:
    // until it is done none can be told gone.
    const bool lots = std::any_of(m_basket.rows.begin(), m_basket.rows.end(), [](const BasketRow& row) {
        // A row makes an order only when its lots and correction add up to more than zero: 5 lots
        // with a correction of -5 make none. One such row is enough.
        return AtoI(row.cells[idx::kLots]) + AtoI(row.cells[idx::kCorrection]) > 0;
    });
    std::string problem;
    if (COrderData* order = Order()) {
        const orders::ReferenceAnswer answer(order->Services(), false);
        for (const BasketRow& row : m_basket.rows)
            if (SecurityState(answer, row.security) == orders::RowState::Gone) {
                problem = orders::InstrumentGoneText(row.security);
                break;
            }
    }
    // An instrument that is gone is reported ahead of an empty basket or one without lots.
    if (problem.empty()) problem = orders::IndexBasketProblem(m_basket.Size(), lots);
    m_view.Enable(ids::kSend, problem.empty());
    m_view.ShowProblem(problem);
    m_view.Enable(ids::kPocket, true);
}

// Writes the form into the order under the parameter names LoadFromOrder reads. The basket goes in
// as it stands, without a new calculation.
void IndexOrderPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    auto put = [&o](std::string_view name, const std::string& value, const char* caption = nullptr) {
        if (caption) {
            const std::string c = W(caption);
            o.SetParam(name, &value, nullptr, &c);
        } else {
            o.SetParam(name, &value);
        }
    };
    const bool codeVisible = m_view.IsVisible(ids::kClientCode);
    // Stored first, because the client's name below falls back to `Account` while the code field
    // is visible.
    if (codeVisible) o.SetValue("Account", m_view.Text(ids::kClientCode));
    o.BeginDisplayList(true);
    if (o.GetAction() != orders::kActionEnter) {
        o.SetParam("OrderNum", nullptr);
        o.AddDisplaySeparator();
    }
    const bool sell = m_view.Checked(ids::kSell);
    put("BuySell", sell ? "S" : "B");
    // The amount as a whole-number column shows it: digits in groups of three.
    const std::string amount = m_view.Text(x::kAmount);
    std::string sum;
    // Blanks are removed before the formatting adds its own groups; LoadFromOrder strips them
    // again. The description further down uses the amount as the field shows it.
    FormatValueByKind(tables::kKindInteger, sum, NoBlanks(amount), 0);
    put("Sum", sum, "Сумма");
    o.AddDisplaySeparator();
    put("AccountName",
        m_view.IsVisible(ids::kClient) && !codeVisible ? m_view.Text(ids::kClient) : o.GetParamValue("Account"),
        "Клиент");
    put("SecurityName", W("Индекс"), "Инструмент");
    o.AddDisplaySeparator();
    put("MarketLimit", m_view.Checked(ids::kMarket) ? "M" : "L");
    o.EndDisplayList();

    const std::string title = W("инд. заявка");
    if (o.GetAction() == orders::kActionWithdraw) {
        o.SetDescription(W("СНЯТЬ ") + title + W(" №") + o.GetParamValue("OrderNum"));
    } else {
        o.SetDescription(DescriptionPrefix() + title + " " + (sell ? W("ПРОДАТЬ") : W("КУПИТЬ")) + " " + W("индекс") +
                         W(" Сумма ") + amount);
    }
    // Every constituent is stored as the basket shows it, one that left the
    // reference table too: its send is refused naming it.
    std::string table;
    // One record is the key, file weight, lots, correction, index weight and corrected price, in
    // that order. LoadFromOrder takes them by position, so a new field belongs at the end and its
    // count of six must grow with it.
    for (const BasketRow& row : m_basket.rows) {
        table += row.security;
        for (idx::Column c :
             {idx::kFileWeight, idx::kLots, idx::kCorrection, idx::kIndexWeight, idx::kCorrectedPrice}) {
            table += kFieldEnd;
            table += row.cells[c];
        }
        table += kRecordEnd;
    }
    o.SetValue("IdxTable", table);
    // Stored from the number in use, with six decimals, and not from the field, which may show
    // only two or hold a text the form refused.
    o.SetValue("IdxPriceCorr", FormatStr("%f", ParseDouble(m_correction.Text(6))));
    o.SetValue("IdxAllMoney", m_view.Checked(x::kAllMoney) ? "1" : "0");
    o.SetValue("IdxAutoUpdate", m_view.Checked(x::kAutoRefresh) ? "1" : "0");
    o.SetValue("IdxAutoCorr", AutoCorrectOn() ? "1" : "0");
    o.SetValue("IdxAutoCorrAlg", std::to_string(m_view.Combo(x::kCorrectionMode).Selection() == 1 ? 1 : 0));
}

}  // namespace kestra::orderforms
