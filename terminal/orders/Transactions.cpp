// The transaction builder's run: the checks of the whole order before its
// layout is written, the walk of the notation table for every field the
// layouts write, the refusals, and what a build gives its caller.
#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsBuilder.h"

namespace kestra::orders {

std::vector<std::string> TransactionBuild::Split() const
{
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(kTransactionSeparator, start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

WrittenText& WrittenText::operator+=(const WrittenText& other)
{
    const std::size_t shift = m_text.size();
    m_text += other.m_text;
    for (TextField f : other.m_fields) {
        f.at += shift;
        m_fields.push_back(std::move(f));
    }
    return *this;
}

void WrittenText::Mark(std::string_view param, const FieldRow& row, std::size_t at, std::size_t size, int decimals)
{
    if (at + size > m_text.size()) return;
    m_fields.push_back({std::string(param), &row, at, size, decimals, {}});
}

void WrittenText::Replace(std::size_t at, std::size_t size, const WrittenText& what)
{
    if (at > m_text.size()) return;
    size = std::min(size, m_text.size() - at);
    std::vector<TextField> fields;
    for (TextField& f : m_fields) {
        if (f.at + f.size <= at) {
            fields.push_back(std::move(f));
        } else if (f.at >= at + size) {
            f.at = f.at - size + what.size();
            fields.push_back(std::move(f));
        }
        // A field the splice cuts into is gone from the text.
    }
    for (TextField f : what.m_fields) {
        f.at += at;
        fields.push_back(std::move(f));
    }
    std::sort(fields.begin(), fields.end(), [](const TextField& a, const TextField& b) { return a.at < b.at; });
    m_text.replace(at, size, what.m_text);
    m_fields = std::move(fields);
}

void WrittenText::SetChar(std::size_t at, char c)
{
    if (at >= m_text.size()) return;
    m_text[at] = c;
    std::erase_if(m_fields, [at](const TextField& f) { return f.at <= at && at < f.at + f.size; });
}

namespace {

// The parameters that hold an order's side: a missing one is "no side chosen".
bool SideParam(int kind, std::string_view param)
{
    if (kind == 13 || kind == 14) return param == "Type";
    return param == "BuySell" || param == "Link_BuySell" || param == "Link_BuySell2";
}

// The third order's fields of an order by execution.
bool ThirdOrderField(std::string_view param)
{
    return param == "Link_Compare2" || param == "Link_StopPrice2" || param == "Link_BuySell2" ||
           param == "Link_Volume2";
}

}  // namespace

TransactionBuild TransactionBuilder::Run()
{
    TransactionBuild result;
    for (const auto& [name, item] : o.Params()) {
        if (name == "IdxTable") continue;  // the basket's own separators
        if (std::any_of(item.value.begin(), item.value.end(), UntakenByte)) {
            result.error = FieldRefusal(FieldProblem::Malformed, item.value, FieldName(name), 0, false);
            result.malformed = true;
            return result;
        }
    }
    // The rows the order names are looked up first, so that each value is
    // checked with the figures it is written with: a price with its
    // instrument row's decimals, never those an entry kept. A value no form
    // would give is refused as such, whether or not the session offers the
    // order's kind now or lists its rows: an order file holding it is
    // refused at once, not when the kind is offered again.
    LookUpNamedRows();
    WrittenText written;
    const bool built =
        CarriedValuesTaken() && KindOffered() && NamedRowsThere() && Build(written, result.name, result.aspect);
    TakeWhatEveryMemberCarries();
    result.text = written.Text();
    result.fields = std::move(written.Fields());
    result.fields.insert(result.fields.end(), m_read.begin(), m_read.end());
    result.warning = m_warning;
    result.journal = m_journal;
    if (!m_error.empty()) {
        result.error = m_error;
        result.malformed = m_malformed;
        result.rowGone = m_rowGone;
        result.journalled = m_journalled;
    } else if (!built) {
        result.error = W("Заявка не может быть составлена");
    } else if (result.name.empty()) {
        result.error = FormatStr(W("Операция \"%s\" не выполняется для заявки вида \"%s\"").c_str(),
                                 o.GetActionName() ? o.GetActionName() : "", o.GetKindName().c_str());
    } else if (result.text.empty()) {
        // Nothing would go out, and a send that sends nothing is no send.
        result.error = W("Заявка не содержит ни одной операции");
    } else {
        result.ok = true;
        return result;
    }
    result.text.clear();
    result.fields.clear();
    return result;
}

void TransactionBuilder::Fail(const std::string& text)
{
    if (m_error.empty()) m_error = text;
}

void TransactionBuilder::FailJournalled(const std::string& text)
{
    if (m_error.empty()) {
        Journal(text);
        m_journalled = true;
    }
    Fail(text);
}

void TransactionBuilder::Journal(const std::string& text)
{
    if (!m_trial) s.AddJournalRecord(1, text);
}

void TransactionBuilder::Missing(const std::string& gone)
{
    if (m_error.empty()) m_rowGone = m_whole;
    Fail(m_whole ? gone : ListsBeingUpdatedText());
}

bool TransactionBuilder::KindOffered()
{
    const std::string unavailable = KindUnavailableText(s, o.GetKind(), m_whole);
    Fail(unavailable);
    return unavailable.empty();
}

std::string TransactionBuilder::FieldName(std::string_view param) const
{
    std::string caption = FieldCaption(o.GetKind(), param);
    if (caption.empty())
        if (const COrderDataItem* item = o.FindItem(param)) caption = item->caption;
    return caption.empty() ? std::string(param) : caption;
}

void TransactionBuilder::Refuse(std::string_view param, const std::string& value, FieldProblem problem, int width)
{
    if (problem == FieldProblem::None || !m_error.empty()) return;
    m_malformed = true;
    Fail(FieldRefusal(problem, value, FieldName(param), width, SideParam(o.GetKind(), param)));
}

bool TransactionBuilder::IsMarket() const
{
    const int kind = o.GetKind();
    if (kind == 13 || kind == 14) return P("OrderType") == "0";
    return P("MarketLimit") == "M";
}

FieldContext TransactionBuilder::Context() const
{
    FieldContext context;
    context.decimals = o.GetDecimals();
    context.decimalsUnknown = m_decimalsUnknown;
    context.repoRateDecimals = AtoI(Session("RepoRateType")) == 3;
    context.market = IsMarket();
    return context;
}

const FieldRow* TransactionBuilder::Row(std::string_view param, Shape shape)
{
    const FieldRow* row = FindFieldRow(o.GetKind(), param, shape.notation, shape.width);
    if (!row)
        Fail(FormatStr(W("Поле \"%s\" не описано для заявки вида \"%s\"").c_str(), std::string(param).c_str(),
                       o.GetKindName().c_str()));
    return row;
}

std::string TransactionBuilder::TakeValue(std::string_view param, Shape shape, const std::string& value)
{
    if (const FieldRow* row = Row(param, shape)) Refuse(param, value, CheckField(*row, value, Context()), row->width);
    return value;
}

std::string TransactionBuilder::Take(std::string_view param, Shape shape) { return TakeValue(param, shape, P(param)); }

std::string TransactionBuilder::Decides(std::string_view param)
{
    const std::string value = Take(param, kRead);
    if (const FieldRow* row = FindFieldRow(o.GetKind(), param, Notation::Read, 0))
        m_read.push_back({std::string(param), row, 0, 0, 0, value});
    return value;
}

ExactNumber TransactionBuilder::DecidesNumber(std::string_view param)
{
    const ExactNumber number = TakeNumber(param, kRead);
    if (const FieldRow* row = FindFieldRow(o.GetKind(), param, Notation::Read, 0))
        m_read.push_back({std::string(param), row, 0, 0, 0, P(param)});
    return number;
}

ExactNumber TransactionBuilder::TakeNumberValue(std::string_view param, Shape shape, const std::string& value)
{
    const FieldRow* row = Row(param, shape);
    if (!row) return 0;
    const FieldProblem problem = CheckField(*row, value, Context());
    Refuse(param, value, problem, row->width);
    return problem == FieldProblem::None ? NumberValue(*row, value) : ExactNumber(0);
}

ExactNumber TransactionBuilder::TakeNumber(std::string_view param, Shape shape)
{
    return TakeNumberValue(param, shape, P(param));
}

void TransactionBuilder::PutValue(WrittenText& t, std::string_view param, Shape shape, const std::string& value)
{
    const FieldRow* row = Row(param, shape);
    if (!row) return;
    const FieldContext context = Context();
    const FieldProblem problem = CheckField(*row, value, context);
    Refuse(param, value, problem, row->width);
    // A field refused keeps its width: the text goes nowhere, and what
    // follows stays where the layout puts it.
    const std::string field = problem == FieldProblem::None ? WriteField(*row, value, context)
                                                            : std::string(static_cast<std::size_t>(row->width), '0');
    const std::size_t at = t.size();
    t += field;
    t.Mark(param, *row, at, field.size(), RowDecimals(*row, context));
}

void TransactionBuilder::Put(WrittenText& t, std::string_view param, Shape shape)
{
    PutValue(t, param, shape, P(param));
}

namespace {

// The first row of `kind` that refuses what `value` is as `param`, when no
// row of the parameter that the kind writes takes it (a field the layouts
// write in more than one way, an auction order's sum whole below one
// interface and with kopecks from it, takes what one of its rows takes: the
// row the layout writes for the session checks it as it writes it). A kind
// that writes no row of the parameter reads it as the kinds that write one.
const FieldRow* RefusingRow(int kind, std::string_view param, std::string_view value, const FieldContext& context,
                            FieldProblem& problem)
{
    const std::span<const FieldRow> rows = FieldRows();
    const bool written = std::any_of(rows.begin(), rows.end(), [&](const FieldRow& row) {
        return row.param == param && !row.part && InKinds(row.kinds, kind);
    });
    const FieldRow* refusing = nullptr;
    for (const FieldRow& row : rows) {
        if (row.param != param || row.part || (written && !InKinds(row.kinds, kind))) continue;
        const FieldProblem p = CheckField(row, value, context, true);
        if (p == FieldProblem::None) return nullptr;
        if (!refusing) {
            refusing = &row;
            problem = p;
        }
    }
    return refusing;
}

}  // namespace

bool TransactionBuilder::CarriedValuesTaken()
{
    // A withdrawal or an execution names its order by number alone.
    if (o.GetAction() == kActionWithdraw || o.GetAction() == kActionExecute) return true;
    const int kind = o.GetKind();
    const FieldContext context = Context();
    // An order by execution without its third order writes none of the
    // third's fields: what it still carries of them is never sent, and the
    // trader has nowhere to give them.
    const bool thirdWritten = kind != 9 || P("Link_Ext2") != "1";
    for (const FieldRow& row : FieldRows()) {
        // A value the kind writes itself is none of the order's.
        if (!InKinds(row.kinds, kind) || row.part || row.forced || Estimated(row.param)) continue;
        if (!thirdWritten && ThirdOrderField(row.param)) continue;
        const std::string value = P(row.param);
        if (EmptyValue(value)) continue;
        FieldProblem problem = FieldProblem::None;
        if (const FieldRow* refusing = RefusingRow(kind, row.param, value, context, problem)) {
            Refuse(row.param, value, problem, refusing->width);
            return false;
        }
    }
    return true;
}

std::string CarriedValueRefusal(int kind, std::string_view param, const std::string& value)
{
    if (EmptyValue(value)) return {};
    FieldProblem problem = FieldProblem::None;
    const FieldRow* refusing = RefusingRow(kind, param, value, FieldContext{}, problem);
    if (!refusing) return {};
    std::string caption = FieldCaption(kind, param);
    if (caption.empty()) caption = std::string(param);
    return FieldRefusal(problem, value, caption, refusing->width, SideParam(kind, param));
}

bool KindCarries(int kind, std::string_view param)
{
    const int member = kind == 3 || kind == 5 ? 0 : kind == 4 ? 22 : kind;
    const std::span<const FieldRow> rows = FieldRows();
    return std::any_of(rows.begin(), rows.end(), [&](const FieldRow& row) {
        return row.param == param && !row.part && !row.forced &&
               (InKinds(row.kinds, kind) || InKinds(row.kinds, member));
    });
}

std::uint64_t FieldKinds(int kind, std::string_view param)
{
    const int member = kind == 3 || kind == 5 ? 0 : kind == 4 ? 22 : kind;
    KindSet kinds = 0;
    for (const FieldRow& row : FieldRows())
        if (row.param == param && !row.part && (InKinds(row.kinds, kind) || InKinds(row.kinds, member)))
            kinds |= row.kinds | (KindSet{1} << kind);
    return kinds;
}

bool IsFieldOfAnyText(std::string_view param)
{
    const std::span<const FieldRow> rows = FieldRows();
    return std::any_of(rows.begin(), rows.end(), [&](const FieldRow& row) { return row.param == param; });
}

bool FieldNeedsValue(int kind, std::string_view param)
{
    const std::span<const FieldRow> rows = FieldRows();
    return std::any_of(rows.begin(), rows.end(), [&](const FieldRow& row) {
        return row.param == param && !row.part && InKinds(row.kinds, kind) && row.need != Need::Any &&
               row.need != Need::MoreIfGiven;
    });
}

bool SameFieldValue(int kind, std::string_view param, const std::string& a, const std::string& b)
{
    if (a == b) return true;
    const FieldContext context{};
    for (const FieldRow& row : FieldRows()) {
        if (row.param != param || row.part || !InKinds(row.kinds, kind)) continue;
        if (CheckField(row, a, context, true) != FieldProblem::None ||
            CheckField(row, b, context, true) != FieldProblem::None)
            return false;
        if (row.notation != Notation::Read) return WriteField(row, a, context) == WriteField(row, b, context);
        if (row.value == Value::Whole || row.value == Value::Decimal) return NumberValue(row, a) == NumberValue(row, b);
        return Trim(a) == Trim(b);
    }
    return false;
}

bool KindFieldsWithin(int kind, int formKind)
{
    const std::span<const FieldRow> rows = FieldRows();
    return std::all_of(rows.begin(), rows.end(), [&](const FieldRow& row) {
        return row.part || !InKinds(row.kinds, kind) || KindCarries(formKind, row.param);
    });
}

bool TransactionBuilder::EnteredBySum() const
{
    const int mode = o.GetAmountFieldId();
    if (mode == 1031 || mode == 1033) return mode == 1033;
    return P("ValueEntryType") == "V";
}

bool TransactionBuilder::Estimated(std::string_view param) const
{
    const int kind = o.GetKind();
    if (kind != 4 && kind != 22) return false;
    return param == (EnteredBySum() ? "Volume" : "Sum");
}

TransactionBuild COrderData::BuildTransaction(bool trial)
{
    // Whatever sends the order, it is built from one reference answer: a
    // reload under way is waited for, and none starts until the build is
    // done. The builder shows nothing meanwhile.
    const ReferenceAnswer answer(*m_services);
    const int kind = m_kind, action = m_action;
    TransactionBuild result = TransactionBuilder(*this, answer, trial).Run();
    m_kind = kind;
    m_action = action;
    return result;
}

}  // namespace kestra::orders
