/*
 * Edits firm-level limits and bans in five layouts, kinds 26 to 30, with one presenter that
 * switches on the kind. Choices run downwards: for kind 26 currency fills positions, position
 * fills position codes, and the code loads the current limit; for kind 28 account fills
 * instruments and the instrument loads the limit; for kind 30 account fills assets. Each list goes
 * through Refill, which restores a remembered code or records it as gone, and a gone code blocks
 * the send until another is picked. The remembered codes are what SaveToOrder mostly writes, so
 * they must follow the lists before a save. Values held by the order are taken once, before the
 * first fill.
 */
#include "terminal/orderforms/presenters/FirmLimitPresenter.h"

#include <mutex>
#include <optional>
#include <utility>

#include "platform/Cp1251.h"
#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormRows.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace lim = ids::limits;

namespace {

constexpr std::string_view kPositions = "MEMBERSPOSITIONS";

// Compares without regard to case, so two spellings of an account make one entry and the first one
// met is the one listed.
bool HoldsNoCase(const std::vector<std::string>& seen, std::string_view text)
{
    for (const std::string& s : seen)
        if (cp1251::EqualNoCase(s, text)) return true;
    return false;
}

std::string YesNo(bool on) { return on ? W("Да") : W("Нет"); }

}  // namespace

// The ids don't follow the order of the kinds: 27 gives 452 and 28 gives 451, so they can't be
// computed from the kind. A kind outside 26 to 30 gives 0.
int FirmLimitFormId(int kind)
{
    switch (kind) {
    case 26: return 450;
    case 27: return 452;
    case 28: return 451;
    case 29: return 453;
    case 30: return 454;
    default: return 0;
    }
}

// The tables and columns named here are the ones the Fill methods take their codes from and have
// to change together with them. Assets have no column because their code is the row's key. Kind 28
// falls to the default: its lists come from the positions table.
std::vector<RowList> FirmLimitPresenter::RowLists() const
{
    switch (m_kind) {
    case 26:
        return {{lim::kCurrency, "tags", "etc_currcode", W("Валюта")},
                {lim::kTag, "tags", "etc_tag", W("Позиция")},
                {lim::kBankAccount, "tags", "etc_bankaccid", W("Код позиции")}};
    case 27: return {{lim::kBankAccount, "bankaccid", "etc_bankaccid", W("Код позиции")}};
    case 29: return {{lim::kAccount, "accounts", "firmaccount", W("Счет")}};
    case 30: return {{lim::kAccount, "accounts", "firmaccount", W("Счет")}, {lim::kAsset, "assetinfo", {}, W("Актив")}};
    default: return {};
    }
}

// Rebuilds one list and settles its choice. For example, a position picked under currency A is
// stored under A; after a change to B and back to A it is found there and chosen again.
// `remembered` comes in as the code wanted and goes out as the code chosen, or stays as it was
// when it is gone from a list that has others.
void FirmLimitPresenter::Refill(int id, std::vector<Entry>& list, std::vector<Entry> entries, std::string& remembered)
{
    orders::IOrderCombo& combo = m_view.Combo(id);
    combo.Clear();
    list = std::move(entries);
    // The combo and `list` are filled in the same order, because Chosen uses the combo's selection
    // as an index into `list`.
    for (const Entry& e : list)
        combo.AddItem(e.text, 0, e.value);
    // What an earlier fill recorded no longer counts; the code is recorded again below if this
    // list lacks it too.
    m_goneCodes.erase(id);
    if (m_choiceAbove) {
        // The trader chose above: what he chose here under that choice
        // before is his choice again, and named when the list no longer has
        // it. Where he never chose under it, a code this list lacks is of the
        // choice before (another currency's position): no choice here, and
        // the list's own default stands for the new choice.
        if (const auto kept = m_choiceUnder.find({id, ChoiceContext(id)}); kept != m_choiceUnder.end())
            remembered = kept->second;
        else if (orders::FindItemByKey(combo, remembered) < 0)
            remembered.clear();
    }
    // A remembered code the list no longer has is no reason to set another's
    // limit: none is chosen, and the form names it while the list offers
    // others to choose from. The list's first entry stands only where
    // nothing was ever chosen.
    if (!orders::SettleKey(combo, remembered) && combo.Count() > 0) m_goneCodes[id] = remembered;
    // The settled entry is stored even if it is only the list's default, so coming back to the
    // same choice above gives the same entry again.
    if (const Entry* chosen = Chosen(id, list)) {
        remembered = chosen->value;
        KeepChoice(id, remembered);
    }
    // A list the trader must choose from stays open to the choice.
    combo.Enable(combo.Count() > 1 || (combo.Count() > 0 && combo.Selection() < 0));
}

// Names the choices above that a list's content depends on, as the second half of the key in
// m_choiceUnder. The separator keeps pairs apart that would otherwise run together: "A" with "BC"
// and "AB" with "C" are both "ABC" without it. An empty context means one memory for the whole
// form, so an asset stays chosen when the account changes.
std::string FirmLimitPresenter::ChoiceContext(int id) const
{
    switch (id) {
    case lim::kTag: return m_currency;
    case lim::kBankAccount: return m_kind == 26 ? m_currency + '\x1F' + m_tag : std::string();
    case lim::kInstrument: return m_account;
    default: return {};
    }
}

// The context is built from the current members, so the currency, tag or account above must
// already hold its new value when this is called; otherwise the choice is filed under the previous
// one. A later choice in the same context replaces the earlier.
void FirmLimitPresenter::KeepChoice(int id, const std::string& value)
{
    m_choiceUnder[{id, ChoiceContext(id)}] = value;
}

// One line per gone code, in the order of the control ids, and empty when none is left. OnCommand
// refuses the send on a non-empty text and UpdateControls shows it.
std::string FirmLimitPresenter::GoneText() const
{
    static const std::map<int, const char*> captions{{lim::kCurrency, "Валюта"},         {lim::kTag, "Позиция"},
                                                     {lim::kBankAccount, "Код позиции"}, {lim::kAccount, "Счет"},
                                                     {lim::kInstrument, "Инструмент"},   {lim::kAsset, "Актив"}};
    std::string text;
    for (const auto& [id, code] : m_goneCodes) {
        // A code chosen again is no longer named.
        if (m_view.Combo(id).Selection() >= 0) continue;
        if (!text.empty()) text += "\n";
        const auto caption = captions.find(id);
        text += orders::RowGoneText(W(caption != captions.end() ? caption->second : ""), code);
    }
    return text;
}

// Null without a selection or when the index lies outside the list, so callers keep their
// remembered code in that case.
const FirmLimitPresenter::Entry* FirmLimitPresenter::Chosen(int id, const std::vector<Entry>& list) const
{
    const int sel = m_view.Combo(id).Selection();
    return sel >= 0 && sel < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(sel)] : nullptr;
}

void FirmLimitPresenter::OnCommand(int id)
{
    if (!Order()) return;
    switch (id) {
    case ids::kAction:
        // Only the action changes: the captions and the parameters stay.
        orders::OnActionSelected(*Order(), m_view.Combo(ids::kAction));
        UpdateControls();
        break;
    case lim::kCurrency:
        if (m_kind == 26) {
            // The flag is up only while the lists below are refilled and then goes back to its
            // former value. It tells Refill that the trader caused the refill; on a plain load it
            // is down, and a code that has disappeared is then named as gone and not silently
            // replaced.
            const bool above = std::exchange(m_choiceAbove, true);
            OnCurrency();
            m_choiceAbove = above;
        }
        break;
    case lim::kTag:
        if (m_kind == 26) {
            const bool above = std::exchange(m_choiceAbove, true);
            OnTag();
            m_choiceAbove = above;
        }
        break;
    case lim::kBankAccount:
        if (const Entry* e = Chosen(lim::kBankAccount, m_bankAccounts)) {
            m_bankAccount = e->value;
            KeepChoice(lim::kBankAccount, m_bankAccount);
        }
        // Another position code means another limit, so the table's value replaces whatever stands
        // in the edit.
        if (m_kind == 26) LoadLimit({}, m_currency, m_tag, &m_bankAccount);
        UpdateControls();
        break;
    case lim::kAccount: {
        if (const Entry* e = Chosen(lim::kAccount, m_accounts)) m_account = e->value;
        // The account's new value is in place before the refill, since both the filter of the
        // instruments and their choice context use it.
        const bool above = std::exchange(m_choiceAbove, true);
        if (m_kind == 28) FillPositionInstruments();
        if (m_kind == 30) FillAssets();
        m_choiceAbove = above;
        UpdateControls();
        break;
    }
    case lim::kInstrument: OnPositionInstrument(); break;
    case lim::kAsset: OnAsset(); break;
    case ids::kSend:
        // A code a list no longer has goes nowhere, whatever asks for the
        // send (Enter among them): the trader reads which, and picks.
        if (const std::string gone = GoneText(); !gone.empty()) {
            // Only the first gone code is given as the reason for the refusal; with a single line
            // `find` reports none and `substr` takes the whole text.
            orders::RefuseToSend(*Order(), m_host.SendServices(), gone.substr(0, gone.find('\n')));
            break;
        }
        OrderFormPresenter::OnCommand(id);
        break;
    case lim::kCheckLimit:
    case lim::kAllowBreach:
    case lim::kCoveredBuy:
    case lim::kCoveredSell: UpdateControls(); break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

void FirmLimitPresenter::OnTextChanged(int id)
{
    if (id == lim::kLimit || id == lim::kCoefficient) UpdateControls();
}

// Carries the order's values of this kind into the members and controls. It has to run before the
// lists are filled, because the fills look for the remembered codes and would otherwise settle on
// their first entries.
void FirmLimitPresenter::TakeOrdersValues()
{
    const COrderData& o = *Order();
    // An empty value leaves the remembered code as it is, whereas the text below is set even to
    // empty as long as the order has the parameter.
    const auto take = [&o](std::string& remembered, std::string_view param) {
        if (const std::string value = o.GetParamValue(param); !value.empty()) remembered = value;
    };
    const auto text = [&](int id, std::string_view param) {
        if (o.HasParam(param)) m_view.SetText(id, o.GetParamValue(param));
    };
    // A value other than "Y" or "N" leaves the box in the state it already has.
    const auto check = [&](int id, std::string_view param) {
        if (const std::string value = o.GetParamValue(param); value == "Y" || value == "N")
            m_view.SetChecked(id, value == "Y");
    };
    switch (m_kind) {
    case 26:
        take(m_currency, "Currency");
        take(m_tag, "Tag");
        take(m_bankAccount, "BankAccID");
        text(lim::kLimit, "Limit2");
        check(lim::kCheckLimit, "Limit2Set");
        check(lim::kAllowBreach, "AllowBreach");
        break;
    case 27:
        take(m_bankAccount, "BankAccID");
        check(lim::kCoveredBuy, "FullCoveredBuy");
        break;
    case 28:
        take(m_account, "TrdAccID");
        take(m_secCode, "Seccode");
        text(lim::kLimit, "Limit2");
        check(lim::kCheckLimit, "Limit2Set");
        check(lim::kAllowBreach, "AllowBreach");
        break;
    case 29:
        take(m_account, "TrdAccID");
        check(lim::kCoveredSell, "FullCoveredSell");
        break;
    case 30:
        take(m_account, "TrdAccID");
        take(m_asset, "Asset");
        text(lim::kCoefficient, "Kuser");
        break;
    default: break;
    }
}

void FirmLimitPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    // The form's first load shows what the order holds of its kind: the
    // values a change of kind hands over, typed in this form before.
    std::optional<std::string> limit, limitOf;
    // Later loads skip this, so they keep the choices made in the form since and don't go back to
    // what the order held.
    if (!std::exchange(m_loaded, true)) {
        TakeOrdersValues();
        // The limit typed here before a change of kind is the trader's, for
        // the position it was typed for: the positions table's gives way to
        // it there. The table's fills the edit when he chooses a position,
        // and for an order that held none, or held one for another position.
        limit = TakeHeldForThisKind("Limit2");
        limitOf = TakeHeldForThisKind("Limit2Of");
    }
    orders::FillActionCombo(*order, m_view.Combo(ids::kAction));
    orders::FillKindCombo(*order, m_view.Combo(ids::kKind));
    switch (m_kind) {
    case 26: FillCurrencies(); break;
    case 27: FillBankAccounts(); break;
    case 28: FillPositionAccounts(); break;
    case 29:
    case 30: FillTradeAccounts(); break;
    default: break;
    }
    // The held limit returns only to the position it was typed for. Held for "A/T1/5" it is shown
    // if the lists settled on A, T1 and 5; had they settled on T2, the table's limit stays in the
    // edit.
    if (limit && limitOf == LimitPosition()) m_view.SetText(lim::kLimit, *limit);
    UpdateControls();
}

// SaveToOrder stores this text beside the limit and LoadFromOrder compares it after the fill, so
// both sides have to build it the same way.
std::string FirmLimitPresenter::LimitPosition() const
{
    return m_kind == 26 ? m_currency + "/" + m_tag + "/" + m_view.Text(lim::kBankAccount) : m_account + "/" + m_secCode;
}

// ---- kind 26: currency, position and position code from "tags"

void FirmLimitPresenter::FillCurrencies()
{
    orders::OrderServices& services = Order()->Services();
    std::vector<Entry> entries;
    if (const CTRowSet* tags = services.ReferenceSet("tags")) {
        const CTRowSet* currencies = services.ReferenceSet("currency");
        std::lock_guard lock(tags->GetRowsLock());
        std::string previous;
        for (int i = 0; i < tags->GetCount(); ++i) {
            const std::string code = rows::Raw(*tags->GetRow(i), "etc_currcode");
            // Only neighbouring repeats are dropped: rows A, A, B give A and B, while A, B, A
            // would list A twice. The list therefore counts on the rows of a currency standing
            // together.
            const bool repeat = i > 0 && code == previous;
            previous = code;
            if (repeat) continue;
            // The code itself is the text shown unless the currency table has a row for it.
            std::string text = code;
            if (currencies) {
                // The second lock is taken while the one on "tags" is held. Code that needs both
                // should take them in this order, or two threads could wait for each other.
                std::lock_guard names(currencies->GetRowsLock());
                for (int j = 0; j < currencies->GetCount(); ++j)
                    if (rows::Raw(*currencies->GetRow(j), "etc_currcode") == code) {
                        text = rows::Raw(*currencies->GetRow(j), "etc_name");
                        break;
                    }
            }
            if (m_currency.empty()) m_currency = code;
            entries.push_back({text, code});
        }
    }
    Refill(lim::kCurrency, m_currencies, std::move(entries), m_currency);
    // Starts the chain below the currency, through positions and position codes to the limit, so
    // one call brings the whole form of kind 26 up to date.
    OnCurrency();
}

void FirmLimitPresenter::OnCurrency()
{
    // The member takes the new currency before FillTags, which filters the rows by it.
    if (const Entry* e = Chosen(lim::kCurrency, m_currencies)) m_currency = e->value;
    FillTags();
    UpdateControls();
}

void FirmLimitPresenter::FillTags()
{
    std::vector<Entry> entries;
    if (const CTRowSet* tags = Order()->Services().ReferenceSet("tags")) {
        std::lock_guard lock(tags->GetRowsLock());
        std::string previous;
        // The row index can't tell the first match here, as rows of other currencies are passed
        // over. Without this flag a first position with an empty tag would equal the empty
        // `previous` and be dropped as a repeat.
        bool any = false;
        for (int i = 0; i < tags->GetCount(); ++i) {
            const CTRow& row = *tags->GetRow(i);
            if (rows::Raw(row, "etc_currcode") != m_currency) continue;
            const std::string tag = rows::Raw(row, "etc_tag");
            const bool repeat = any && tag == previous;
            previous = tag;
            any = true;
            if (repeat) continue;
            const std::string description = rows::Raw(row, "etc_description");
            if (m_tag.empty()) m_tag = tag;
            // A position described as "Main" with tag T1 is shown as "Main (T1)"; without a
            // description the tag stands alone. The code kept is the tag in both cases.
            entries.push_back({description.empty() ? tag : description + " (" + tag + ")", tag});
        }
    }
    Refill(lim::kTag, m_tags, std::move(entries), m_tag);
    OnTag();
}

void FirmLimitPresenter::OnTag()
{
    // The tag is stored before the position codes are filled, because they are filtered by it and
    // their choice context contains it.
    if (const Entry* e = Chosen(lim::kTag, m_tags)) {
        m_tag = e->value;
        KeepChoice(lim::kTag, m_tag);
    }
    FillBankAccounts();
    UpdateControls();
}

void FirmLimitPresenter::FillBankAccounts()
{
    std::vector<Entry> entries;
    orders::OrderServices& services = Order()->Services();
    const CTRowSet* set = services.ReferenceSet(m_kind == 26 ? "tags" : "bankaccid");
    if (set) {
        std::lock_guard lock(set->GetRowsLock());
        for (int i = 0; i < set->GetCount(); ++i) {
            const CTRow& row = *set->GetRow(i);
            // Kind 26 lists only the codes of the chosen currency and position, whereas kind 27
            // lists its table whole.
            if (m_kind == 26 && (rows::Raw(row, "etc_currcode") != m_currency || rows::Raw(row, "etc_tag") != m_tag))
                continue;
            const std::string code = rows::Raw(row, "etc_bankaccid");
            if (m_kind == 26 && m_bankAccount.empty()) m_bankAccount = code;
            entries.push_back({code, code});
        }
    }
    Refill(lim::kBankAccount, m_bankAccounts, std::move(entries), m_bankAccount);
    // Kind 27 has no limit to load, so its work ends with the list.
    if (m_kind != 26) return;
    if (const Entry* e = Chosen(lim::kBankAccount, m_bankAccounts)) m_bankAccount = e->value;
    LoadLimit({}, m_currency, m_tag, &m_bankAccount);
    UpdateControls();
}

// The firm's own limit of a position as the positions table holds it: "0"
// unless the table is open and has the row.
void FirmLimitPresenter::LoadLimit(std::string_view instrumentColumn, const std::string& currency,
                                   const std::string& instrument, const std::string* bankAccount)
{
    COrderData& o = *Order();
    std::string limit = "0";
    std::string column(instrumentColumn);
    // An empty column name asks for the session's own: "TAG_SECCODE" when MicexMarket is "2",
    // otherwise "ETC_SECCODE". Kind 28 names its column and doesn't depend on the session.
    if (column.empty()) column = o.Services().SessionParameter("MicexMarket") == "2" ? "TAG_SECCODE" : "ETC_SECCODE";
    const CTRowSet* positions = o.Services().ServerTable(kPositions);
    // With any part of the position empty the table isn't searched and the edit shows "0". A null
    // `bankAccount` means the position has no such part, while an empty one means it isn't known
    // yet.
    if (positions && !currency.empty() && !instrument.empty() && (!bankAccount || !bankAccount->empty())) {
        std::lock_guard lock(positions->GetRowsLock());
        // The columns are checked once for the whole table; if one is missing the loop doesn't
        // start and the limit stays "0".
        bool columns = rows::HasColumn(*positions, "CURRCODE") && rows::HasColumn(*positions, column) &&
                       rows::HasColumn(*positions, "LIMIT2") &&
                       (!bankAccount || rows::HasColumn(*positions, "BANKACCID"));
        for (int i = 0; columns && i < positions->GetCount(); ++i) {
            const CTRow& row = *positions->GetRow(i);
            if (rows::Raw(row, "CURRCODE") != currency || rows::Raw(row, column) != instrument ||
                (bankAccount && rows::Raw(row, "BANKACCID") != *bankAccount))
                continue;
            // The first matching row decides, and the search ends there even if its limit is
            // blank, which leaves "0".
            const std::string stored = Trim(rows::Raw(row, "LIMIT2"));
            if (!stored.empty()) limit = stored;
            break;
        }
    }
    const ExactNumber value = ExactNumber::Parse(limit);
    // The edit is overwritten in every case, so a typed limit survives a change of position only
    // through what LoadFromOrder puts back afterwards.
    m_view.SetText(lim::kLimit, value.Valid() ? value.Text(0) : "0");
}

// ---- kind 28: account and instrument from the positions table

void FirmLimitPresenter::FillPositionAccounts()
{
    std::vector<Entry> entries;
    if (const CTRowSet* positions = Order()->Services().ServerTable(kPositions)) {
        std::lock_guard lock(positions->GetRowsLock());
        std::vector<std::string> seen;
        for (int i = 0; i < positions->GetCount(); ++i) {
            const CTRow& row = *positions->GetRow(i);
            if (Trim(rows::Raw(row, "ETC_DEPACCID")).empty()) continue;
            // For this kind the account is read from CURRCODE, the column that holds the currency
            // for kind 26. LoadLimit compares the same column for both, which is why it gets the
            // account in its `currency` argument here.
            const std::string account = rows::Raw(row, "CURRCODE");
            if (HoldsNoCase(seen, account)) continue;
            seen.push_back(account);
            if (m_account.empty()) m_account = account;
            entries.push_back({account, account});
        }
    }
    Refill(lim::kAccount, m_accounts, std::move(entries), m_account);
    // Without a chosen account the instruments aren't filled, and UpdateControls keeps the send
    // disabled.
    if (const Entry* e = Chosen(lim::kAccount, m_accounts)) {
        m_account = e->value;
        FillPositionInstruments();
    }
    UpdateControls();
}

void FirmLimitPresenter::FillPositionInstruments()
{
    std::vector<Entry> entries;
    const CTRowSet* positions = Order()->Services().ServerTable(kPositions);
    if (positions && !m_account.empty()) {
        std::lock_guard lock(positions->GetRowsLock());
        for (int i = 0; i < positions->GetCount(); ++i) {
            const CTRow& row = *positions->GetRow(i);
            if (rows::Raw(row, "CURRCODE") != m_account) continue;
            const std::string code = rows::Raw(row, "ETC_SECCODE");
            const std::string name = rows::Raw(row, "ETC_SECNAME");
            if (m_secCode.empty()) m_secCode = code;
            // The instrument's name is shown and its code is kept; one without a name is shown by
            // its code.
            entries.push_back({name.empty() ? code : name, code});
        }
    }
    Refill(lim::kInstrument, m_instruments, std::move(entries), m_secCode);
    OnPositionInstrument();
}

void FirmLimitPresenter::OnPositionInstrument()
{
    const Entry* e = Chosen(lim::kInstrument, m_instruments);
    if (e && Order()->Services().ServerTable(kPositions)) {
        m_secCode = e->value;
        KeepChoice(lim::kInstrument, m_secCode);
    }
    // This runs after a refill as well as after a pick, so the edit shows the limit of the
    // instrument now remembered. There is no position code to match, hence the null.
    LoadLimit("ETC_SECCODE", m_account, m_secCode, nullptr);
    UpdateControls();
}

// ---- kinds 29 and 30: the trade accounts; kind 30's assets

void FirmLimitPresenter::FillTradeAccounts()
{
    std::vector<Entry> entries;
    if (const CTRowSet* accounts = Order()->Services().ReferenceSet("accounts")) {
        std::lock_guard lock(accounts->GetRowsLock());
        std::vector<std::string> seen;
        for (int i = 0; i < accounts->GetCount(); ++i) {
            const std::string account = rows::Raw(*accounts->GetRow(i), "firmaccount");
            if (HoldsNoCase(seen, account)) continue;
            seen.push_back(account);
            entries.push_back({account, account});
        }
    }
    Refill(lim::kAccount, m_accounts, std::move(entries), m_account);
    // Kind 29 needs only the account; kind 30 goes on to its assets.
    if (m_kind != 30) return;
    if (const Entry* e = Chosen(lim::kAccount, m_accounts)) {
        m_account = e->value;
        FillAssets();
    }
    UpdateControls();
}

void FirmLimitPresenter::FillAssets()
{
    std::vector<Entry> entries;
    if (const CTRowSet* assets = Order()->Services().ReferenceSet("assetinfo")) {
        std::lock_guard lock(assets->GetRowsLock());
        for (int i = 0; i < assets->GetCount(); ++i) {
            const CTRow& row = *assets->GetRow(i);
            // The short name is shown and the row's key is the code sent. The rows aren't filtered
            // by account, so a change of account offers the same assets.
            entries.push_back({rows::Raw(row, "etc_shortname"), row.GetKey()});
        }
    }
    Refill(lim::kAsset, m_assets, std::move(entries), m_asset);
    OnAsset();
}

void FirmLimitPresenter::OnAsset()
{
    if (const Entry* e = Chosen(lim::kAsset, m_assets)) {
        m_asset = e->value;
        KeepChoice(lim::kAsset, m_asset);
    }
    UpdateControls();
}

void FirmLimitPresenter::UpdateControls()
{
    if (!Order()) return;
    auto chosen = [this](int id) { return m_view.Combo(id).Selection() >= 0; };
    auto limitOk = [this] {
        const std::string text = m_view.Text(lim::kLimit);
        // A limit of exactly "0" is accepted beside the positive numbers, because it is also what
        // LoadLimit shows for a position without a stored limit.
        return text == "0" || IsPositiveNumber(text);
    };
    if (m_kind == 26) DefineNumber(lim::kLimit, "Внутреннее ограничение", {});
    // The field of kind 28's limit holds sixteen digits, one fewer than its edit's length.
    if (m_kind == 28) DefineNumber(lim::kLimit, "Лимит необеспеченных продажу частника", {0, false, 16});
    if (m_kind == 30) DefineNumber(lim::kCoefficient, "Коэффициент на завтра", {2, false, 16});
    bool ok = false;
    // Each kind asks for a choice in all its lists; a gone code leaves its list without one and so
    // disables the send too. A kind not listed can't be sent.
    switch (m_kind) {
    case 26: ok = chosen(lim::kCurrency) && chosen(lim::kTag) && chosen(lim::kBankAccount) && limitOk(); break;
    case 27: ok = chosen(lim::kBankAccount); break;
    case 28: ok = chosen(lim::kAccount) && chosen(lim::kInstrument) && limitOk(); break;
    case 29: ok = chosen(lim::kAccount); break;
    case 30:
        ok = chosen(lim::kAccount) && chosen(lim::kAsset) && IsPositiveNumber(m_view.Text(lim::kCoefficient));
        break;
    default: break;
    }
    const bool numbersFit = NumbersFit();
    // Gone codes are shown only once the numbers fit.
    if (const std::string gone = GoneText(); numbersFit && !gone.empty()) m_view.ShowProblem(gone);
    m_view.Enable(ids::kSend, numbersFit && ok);
}

void FirmLimitPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    // Values with a caption are meant to be read; codes without one go into the order beside them.
    // For kind 26 the currency is written as a code in "Currency" and as the text of the list in
    // "CurrName".
    auto put = [&o](std::string_view name, const std::string& value, const char* caption = nullptr) {
        if (caption) {
            const std::string c = W(caption);
            o.SetParam(name, &value, nullptr, &c);
        } else {
            o.SetParam(name, &value);
        }
    };
    // Both boxes are written twice: as "Y" or "N", the form TakeOrdersValues reads back, and as a
    // captioned word for display.
    auto checks = [&](int checkId, int breachId) {
        const bool check = m_view.Checked(checkId), breach = m_view.Checked(breachId);
        put("Limit2Set", check ? "Y" : "N");
        put("Limit2SetValue", YesNo(check), "Проверять");
        put("AllowBreach", breach ? "Y" : "N");
        put("AllowBreachValue", YesNo(breach), "Разрешить нарушение");
    };
    o.BeginDisplayList(true);
    switch (m_kind) {
    case 26:
        put("Currency", m_currency);
        put("CurrName", m_view.Text(lim::kCurrency), "Валюта");
        put("Tag", m_tag);
        put("TagName", m_view.Text(lim::kTag), "Позиция");
        put("BankAccID", m_view.Text(lim::kBankAccount), "Код позиции");
        o.AddDisplaySeparator();
        put("Limit2", m_view.Text(lim::kLimit), "Внутреннее ограничение");
        HoldForThisKind("Limit2", m_view.Text(lim::kLimit));
        // The limit and its position are held as a pair: LoadFromOrder puts the limit back only if
        // the position still matches, so one must not be held without the other.
        HoldForThisKind("Limit2Of", LimitPosition());
        checks(lim::kCheckLimit, lim::kAllowBreach);
        o.EndDisplayList();
        o.SetDescription(W("Изменить внутреннее ограничение ") + m_currency + "/" + m_tag + "/" + m_bankAccount);
        break;
    case 27: {
        // The list's text serves as the code here, since FillBankAccounts gives its entries the
        // same string for both.
        const std::string code = m_view.Text(lim::kBankAccount);
        const bool on = m_view.Checked(lim::kCoveredBuy);
        put("BankAccID", code, "Код позиции");
        o.AddDisplaySeparator();
        put("FullCoveredBuy", on ? "Y" : "N");
        put("FullCoveredBuyValue", YesNo(on), "Запрет необеспеч. покупок");
        o.EndDisplayList();
        // The description says whether the ban is being switched on or off, following the same box
        // as the parameter.
        o.SetDescription(W(on ? "Включить запрет необеспеченных покупок по позиции "
                              : "Выключить запрет необеспеченных покупок по позиции ") +
                         code);
        break;
    }
    case 28:
        put("TrdAccID", m_account, "Счет");
        put("Seccode", m_secCode);
        put("SecName", m_view.Text(lim::kInstrument), "Инструмент");
        o.AddDisplaySeparator();
        put("Limit2", m_view.Text(lim::kLimit), "Внутреннее ограничение");
        HoldForThisKind("Limit2", m_view.Text(lim::kLimit));
        HoldForThisKind("Limit2Of", LimitPosition());
        checks(lim::kCheckLimit, lim::kAllowBreach);
        o.EndDisplayList();
        o.SetDescription(W("Изменить внутреннее ограничение ") + m_account + "/" + m_secCode);
        break;
    case 29: {
        // As with the position code of kind 27, text and code of an account entry are the same
        // string.
        const std::string account = m_view.Text(lim::kAccount);
        const bool on = m_view.Checked(lim::kCoveredSell);
        put("TrdAccID", account, "Торговый счет");
        o.AddDisplaySeparator();
        put("FullCoveredSell", on ? "Y" : "N");
        put("FullCoveredSellValue", YesNo(on), "Запрет необеспеч. продаж");
        o.EndDisplayList();
        o.SetDescription(W(on ? "Включить запрет необеспеченных продаж по счету "
                              : "Выключить запрет необеспеченных продаж по счету ") +
                         account);
        break;
    }
    case 30:
        put("TrdAccID", m_account, "Счет");
        put("Asset", m_asset);
        put("AssetName", m_view.Text(lim::kAsset), "Актив");
        o.AddDisplaySeparator();
        put("Kuser", m_view.Text(lim::kCoefficient), "Коэффициент на завтра");
        o.EndDisplayList();
        o.SetDescription(W("Установить индифидуальные риск-параметры на завтра по ") + m_account + "/" + m_asset);
        break;
    // The display list was opened before the switch, so a kind without fields still has to close
    // it.
    default: o.EndDisplayList(); break;
    }
}

}  // namespace kestra::orderforms
