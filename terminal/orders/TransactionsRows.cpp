// The reference rows an order names: its instrument, its client and its
// trade account, looked up in the current session's whole reference answer
// whatever the order came from (a form, the pocket, an order file, a table
// row). A row the answer lacks refuses the order naming it; until the
// session's answer is read no row is taken as there; the price's decimals
// are the instrument row's, never those an order brought with it.
#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/TransactionsBuilder.h"
#include "terminal/tables/CTRow.h"

namespace kestra::orders {

namespace {

// Which list a row is found in.
enum class List {
    Instruments,  // the kind's instruments ("securities", or the derivatives market's)
    Clients,      // the kind's clients, by their code
    Accounts,     // the kind's trade accounts
    Set           // the named set, by its key or the named column
};

struct NamedRow {
    KindSet kinds;
    std::string_view param;
    List list;
    std::string_view set = {};
    std::string_view column = {};
    // The width the set's key gives the value (an instrument's board and
    // code); 0: the value as it is. Negative: its last that many
    // characters (the FORTS client code its text writes).
    int keyWidth = 0;
    const char* caption = "";  // UTF-8
};

constexpr NamedRow kNamedRows[] = {
    {Kinds({0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 21, 22, 23, 24, 25, 31, 32, 33, 41, 42, 43, 44, 45}),
     "SecurityKey",
     List::Instruments,
     {},
     {},
     16,
     "Инструмент"},
    {Kinds({34, 35, 36, 37, 38}), "ISIN", List::Set, "forts_securities", {}, 25, "Инструмент"},
    {Kinds({13, 14}), "IssueId", List::Set, "rts_securities", {}, 0, "Инструмент"},
    {Kinds({0, 1, 2, 6, 7, 8, 9, 10, 11, 16, 17, 21, 22, 23, 24, 42, 43, 44, 45}),
     "Account",
     List::Clients,
     {},
     {},
     0,
     "Клиент"},
    {Kinds({0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 16, 17, 21, 22, 23, 24, 25, 31, 32, 33, 42, 43, 44, 45}),
     "FirmAccount",
     List::Accounts,
     {},
     {},
     0,
     "Счет"},
    {Kinds({25}), "CPAccount", List::Set, "accounts", "firmaccount", 0, "Счет"},
    {Kinds({34, 35, 36, 37, 38, 39}), "ClientCode", List::Set, "forts_accounts", {}, -3, "Счет"},
};

// The value as the set keys it.
std::string Key(const NamedRow& row, const std::string& value)
{
    if (row.keyWidth < 0) {
        const auto n = static_cast<std::size_t>(-row.keyWidth);
        return value.size() > n ? value.substr(value.size() - n) : value;
    }
    // A key is the row's key as the order holds it; a cell is compared
    // without the blanks an order file's fitting adds.
    if (row.keyWidth == 0) return row.column.empty() && row.list == List::Set ? value : TrimRight(value);
    return AlignLeft(TrimRight(value), row.keyWidth, ' ');
}

}  // namespace

bool TransactionBuilder::FieldTakes(std::string_view param, const std::string& value) const
{
    const FieldContext context = Context();
    for (const FieldRow& row : FieldRows())
        if (row.param == param && InKinds(row.kinds, o.GetKind()) && !row.part && row.notation != Notation::Read &&
            CheckField(row, value, context) != FieldProblem::None)
            return false;
    return true;
}

bool TransactionBuilder::AnyClient(const std::string& client) const
{
    const std::string role = s.UserRole();
    if (role == "FIRMA" || role == "ADMIN") return true;
    return Session("SubType") == "1" && TrimRight(client) == TrimRight(Session("Subrk"));
}

bool TransactionBuilder::NamedRowsThere()
{
    const int kind = o.GetKind();
    // A withdrawal or an execution names its order by number alone; an
    // account group's order and an index basket look up their own rows.
    if (o.GetAction() == kActionWithdraw || o.GetAction() == kActionExecute) return true;
    if (kind == 3 || kind == 4 || kind == 5) return true;
    for (const NamedRow& row : kNamedRows) {
        if (!InKinds(row.kinds, kind)) continue;
        const std::string value = P(row.param);
        // A value its field does not take is refused as such when the
        // layout writes it, not looked up as a row that is not there.
        if (EmptyValue(value) || !FieldTakes(row.param, value)) continue;
        // A firm's staff and the administrator name any client, and a
        // sub-broker's client names the sub-broker: the code is theirs to
        // give, as an order file's is.
        if (row.list == List::Clients && AnyClient(value)) continue;
        std::string_view set = row.set, column = row.column;
        if (row.list == List::Instruments) set = SecurityListSet(kind);
        if (row.list == List::Clients || row.list == List::Accounts) {
            const ClientListTable clients = ClientListOf(kind);
            set = clients.set;
            column = row.list == List::Clients ? clients.idColumn : clients.accountColumn;
        }
        const auto read = [&](const CTRow& found) {
            if (row.list == List::Instruments) TakeFigures(found);
        };
        // The key as the order holds it, else as its set's key pads it.
        const std::string key = Key(row, value);
        RowState state = ReferenceRow(set, column, value == key ? key : value, read);
        if (state == RowState::Gone && value != key) state = ReferenceRow(set, column, key, read);
        if (state == RowState::There) continue;
        // Until the session's whole answer is read, no row is there nor gone.
        Missing(row.list == List::Instruments ? InstrumentGoneText(key) : RowGoneText(W(row.caption), TrimRight(key)));
        return false;
    }
    return true;
}

void TransactionBuilder::TakeFigures(const CTRow& row)
{
    const std::string* decimals = row.GetTextByName("etc_decimals");
    o.SetDecimals(decimals ? AtoI(*decimals) : std::max(0, row.GetDecimals()));
    int exponent = 0;
    for (int step = row.GetMinStep(); step > 0 && step % 10 == 0; step /= 10)
        --exponent;
    o.SetPriceStepExponent(exponent);
}

}  // namespace kestra::orders
