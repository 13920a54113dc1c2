// The transaction builder's run: the checks of the whole order before its
// layout is written, the refusals, and what a build gives its caller.
#include <algorithm>
#include <map>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsBuilder.h"

namespace kestra::orders {

namespace transactions {

const std::string& Msg(const char* utf8)
{
    static std::map<const char*, std::string> cache;
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(utf8, W(utf8)).first;
    return it->second;
}

std::string CleanNumber(std::string_view text, bool& negative)
{
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\'') s += c;
    negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(0, 1);
    return s;
}

}  // namespace transactions

using transactions::Msg;

TransactionBuild TransactionBuilder::Run()
{
    TransactionBuild result;
    for (const auto& [name, item] : o.Params()) {
        if (name == "IdxTable") continue;  // the basket's own separators
        if (std::any_of(item.value.begin(), item.value.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            result.error = FormatStr(Msg("Недопустимый символ в значении параметра \"%s\"").c_str(), name.c_str());
            return result;
        }
    }
    const bool built = KindOffered() && SignsWhereTheFormsTakeThem() && Build(result.text, result.name, result.aspect);
    result.warning = m_warning;
    if (!m_error.empty()) {
        result.error = m_error;
        result.malformed = m_malformed;
        result.rowGone = m_rowGone;
        result.journalled = m_journalled;
    } else if (!built) {
        result.error = Msg("Заявка не может быть составлена");
    } else if (result.name.empty()) {
        result.error = FormatStr(Msg("Операция \"%s\" не выполняется для заявки вида \"%s\"").c_str(),
                                 o.GetActionName() ? o.GetActionName() : "", o.GetKindName().c_str());
    } else if (result.text.empty()) {
        // Nothing would go out, and a send that sends nothing is no send.
        result.error = Msg("Заявка не содержит ни одной операции");
    } else {
        result.ok = true;
        return result;
    }
    result.text.clear();
    return result;
}

void TransactionBuilder::Fail(const std::string& text)
{
    if (m_error.empty()) m_error = text;
}

void TransactionBuilder::FailJournalled(const std::string& text)
{
    if (m_error.empty()) {
        s.AddJournalRecord(1, text);
        m_journalled = true;
    }
    Fail(text);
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

TransactionBuild COrderData::BuildTransaction()
{
    // Whatever sends the order, it is built from one reference answer: a
    // reload under way is waited for, and none starts until the build is
    // done. The builder shows nothing meanwhile.
    const tables::ReferenceReading reading = m_services->HoldReferenceSets(true);
    const int kind = m_kind, action = m_action;
    TransactionBuild result = TransactionBuilder(*this, reading.Whole()).Run();
    m_kind = kind;
    m_action = action;
    return result;
}

}  // namespace kestra::orders
