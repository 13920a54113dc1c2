// The reference rows an order names: every field the notation table says
// names one (its instrument, client and trade account, a partner firm, a
// settlement code, an elevator, a limit's codes...), looked up in the
// current session's whole reference answer whatever the order came from (a
// form, the pocket, an order file, a table row), before any value is
// checked. A row the answer lacks refuses the order naming it; until the
// session's answer is read no row is taken as there; the price's decimals
// are the instrument row's, never those an order brought with it. (The
// reference rows are the answer's; the notation table's rows, FieldRow,
// are the fields'.)
#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/TransactionsBuilder.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orders {

namespace {

// The key of the row a value names, as its set keys it.
std::string Key(const RowLookup& names, const std::string& value)
{
    if (names.keyWidth < 0) {
        const auto n = static_cast<std::size_t>(-names.keyWidth);
        return value.size() > n ? value.substr(value.size() - n) : value;
    }
    // A key is the row's key as the order holds it; a cell or a code is
    // compared without the blanks an order file's fitting adds.
    if (names.keyWidth == 0) return names.column.empty() && names.list == Lookup::Set ? value : TrimRight(value);
    return names.fill == '0' ? AlignRight(Trim(value), names.keyWidth, '0')
                             : AlignLeft(TrimRight(value), names.keyWidth, ' ');
}

}  // namespace

bool TransactionBuilder::FieldTakes(std::string_view param, const std::string& value) const
{
    const FieldContext context = Context();
    for (const FieldRow& row : FieldRows()) {
        if (row.param != param || !InKinds(row.kinds, o.GetKind()) || row.notation == Notation::Read) continue;
        // Of the parts a field holds, only an instrument's code without its
        // board is one its field's row can check before the layout writes it.
        if (row.part && param != "SecurityKey") continue;
        const std::string written = row.part ? std::string(SecurityCodeOf(value)) : value;
        if (CheckField(row, written, context) != FieldProblem::None) return false;
    }
    return true;
}

bool TransactionBuilder::AnyClient(const std::string& client) const
{
    const std::string role = s.UserRole();
    if (role == "FIRMA" || role == "ADMIN") return true;
    return Session("SubType") == "1" && TrimRight(client) == TrimRight(Session("Subrk"));
}

void TransactionBuilder::LookUpNamedRows()
{
    const int kind = o.GetKind();
    if (!NamesReferenceRows(kind, o.GetAction())) return;
    std::vector<std::string_view> looked;
    for (const FieldRow& field : FieldRows()) {
        const RowLookup& names = field.names;
        if (names.list == Lookup::None || !InKinds(field.kinds, kind)) continue;
        // A basket's instruments are its constituents', whose orders look
        // them up as the basket is split.
        if (field.part && field.param != "SecurityKey") continue;
        // A field written in two places names its row once.
        if (std::find(looked.begin(), looked.end(), field.param) != looked.end()) continue;
        looked.push_back(field.param);
        const std::string value = P(field.param);
        // A value its field does not take is refused as such when the
        // layout writes it, not looked up as a row that is not there.
        if (EmptyValue(value) || !FieldTakes(field.param, value)) continue;
        const RowState state = NamedRow(names, value);
        if (state == RowState::There) continue;
        if (names.list == Lookup::Instrument) m_decimalsUnknown = true;
        // The first row not there is named; the instrument's figures are
        // taken whatever comes before it.
        if (!m_notThere.empty()) continue;
        const std::string key = Key(names, value);
        // An id its set keys in zeros is named as the order gives it.
        m_notThere = names.list == Lookup::Instrument
                         ? InstrumentGoneText(key)
                         : RowGoneText(W(names.caption), names.fill == '0' ? Trim(value) : TrimRight(key));
    }
}

bool TransactionBuilder::NamedRowsThere()
{
    if (m_notThere.empty()) return true;
    // Until the session's whole answer is read, no row is there nor gone.
    Missing(m_notThere);
    return false;
}

RowState TransactionBuilder::NamedRow(const RowLookup& names, const std::string& value, bool figures)
{
    const int kind = o.GetKind();
    // A firm's staff and the administrator name any client, and a
    // sub-broker's client names the sub-broker: the code is theirs to give,
    // as an order file's is. The user's own firm is a partner whether a
    // list of firms has it or not.
    if (names.list == Lookup::Client && AnyClient(value)) return RowState::There;
    if (names.list == Lookup::Firm && TrimRight(value) == TrimRight(OwnFirmCode(s))) return RowState::There;
    if (names.list == Lookup::Code || names.list == Lookup::Firm) {
        const CEnumData* codes = s.Enumeration(names.set);
        return m_answer.Code(codes && codes->FindText(TrimRight(value)));
    }
    std::string_view set = names.set, column = names.column;
    if (names.list == Lookup::Instrument) set = SecurityListSet(kind);
    if ((names.list == Lookup::Client && set.empty()) || names.list == Lookup::TradeAccount) {
        const ClientListTable clients = ClientListOf(kind);
        set = clients.set;
        column = names.list == Lookup::Client ? clients.idColumn : clients.accountColumn;
    }
    const auto read = [&](const CTRow& found) {
        if (figures && names.list == Lookup::Instrument) TakeFigures(found);
    };
    // The key as the order holds it, else as its set's key pads it.
    const std::string key = Key(names, value);
    const RowState state = ReferenceRow(set, column, value == key ? key : value, read);
    return state == RowState::Gone && value != key ? ReferenceRow(set, column, key, read) : state;
}

void TransactionBuilder::TakeFigures(const CTRow& row)
{
    const std::string* decimals = row.GetTextByName("etc_decimals");
    o.SetDecimals(decimals ? AtoI(*decimals) : std::max(0, row.GetDecimals()));
    // The lot an account group's shares are counted in is the row's too.
    if (const std::string* lot = row.GetTextByName("etc_lotsize"); lot && !Trim(*lot).empty()) o.SetLotSize(AtoI(*lot));
    int exponent = 0;
    for (int step = row.GetMinStep(); step > 0 && step % 10 == 0; step /= 10)
        --exponent;
    o.SetPriceStepExponent(exponent);
}

}  // namespace kestra::orders
