/*
 * Keeps one view condition on the grain bids table in step with the choices on a filter form.
 * Opening the form fills its lists and applies the starting choice. After that, a choice reaches
 * the table only through Apply, which pulls the controls into one GrainBidsChoice, turns it into
 * condition text, and has the table refilter and notify its views. Book looks the table up afresh
 * on each call and moves the condition entry when the table has changed, so it must run before the
 * entry is used.
 */
#include "terminal/orderforms/presenters/GrainBidsPresenter.h"

#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orderforms {

namespace b = ids::bids;

std::string GrainBidsCondition(const CTHeader& header, const GrainBidsChoice& choice)
{
    std::string text;
    // Columns are written by index, so the text fits only the header passed in. With ETC_BUYSELL
    // at index 4 and "B" unchanged by formatting, direction 1 gives "4 = B", the B between two
    // \x03 characters. A column missing from the header simply drops its term.
    auto term = [&](const char* column, const std::string& op, std::string value, bool typed) {
        const int index = header.FindColumn(column);
        const CTColumn* c = index >= 0 ? header.GetColumn(index) : nullptr;
        if (!c) return;
        if (typed) c->ParseValue(value, 0);
        // The form the table compares its cells in.
        c->FormatValue(value, true, 0);
        if (!text.empty()) text += " & ";
        text += std::to_string(index) + " " + op + " \x03" + value + "\x03";
    };
    if (choice.direction == 1) term("ETC_BUYSELL", "=", "B", false);
    if (choice.direction == 2) term("ETC_BUYSELL", "=", "S", false);
    if (!choice.orderType.empty()) term("ETC_TYPE", "=", choice.orderType, false);
    if (!choice.elevator.empty()) term("ETC_ELEVATOR", "=", choice.elevator, false);
    // An operator alone adds no term, so an empty price leaves prices unfiltered.
    if (!choice.priceOperator.empty() && !choice.price.empty())
        term("ETC_PRICE", choice.priceOperator, choice.price, true);
    if (!choice.securityCode.empty()) term("ETC_SECCODE", "=", choice.securityCode, false);
    return text;
}

GrainBidsPresenter::GrainBidsPresenter(IOrderFormView& view, orders::OrderServices& services)
    : m_view(view), m_services(services)
{
}

GrainBidsPresenter::~GrainBidsPresenter()
{
    // The rows stay as they are until the book filters again.
    if (auto book = m_book.lock()) {
        // Declared after the shared pointer, the guard unlocks before the table can be released.
        std::lock_guard lock(book->GetRowSet()->GetRowsLock());
        book->RemoveViewCondition(m_entry);
    }
}

std::shared_ptr<CTableData> GrainBidsPresenter::Book()
{
    auto found = std::dynamic_pointer_cast<CTableData>(m_services.ServerTableProcess(kGrainBookTable));
    // Without a row set there is no rows lock or header to work with, so such a table counts as
    // absent.
    if (found && !found->GetRowSet()) found.reset();
    auto held = m_book.lock();
    if (found == held) return found;
    if (held) {
        // The old entry must go before m_entry is overwritten, as that is the only record of it.
        // This lock ends with the block, so the two tables are never locked together here.
        std::lock_guard lock(held->GetRowSet()->GetRowsLock());
        held->RemoveViewCondition(m_entry);
    }
    m_book = found;
    m_entry = 0;
    if (found) {
        std::lock_guard lock(found->GetRowSet()->GetRowsLock());
        m_entry = found->AddViewCondition();
    }
    return found;
}

// m_entry keeps its number after the table is gone, hence the test of the weak pointer too.
bool GrainBidsPresenter::HasEntry() const { return !m_book.expired() && m_entry != 0; }

void GrainBidsPresenter::InitialUpdate()
{
    orders::IOrderCombo& direction = m_view.Combo(b::kDirection);
    direction.Clear();
    // The order matters: Pull takes the position itself as the direction, 1 becoming "B" and 2
    // "S".
    for (const char* text : {"(все)", "Купля", "Продажа"})
        direction.AddItem(W(text), direction.Count());
    for (int id : {b::kPriceOperator, b::kStationOperator}) {
        orders::IOrderCombo& op = m_view.Combo(id);
        op.Clear();
        for (const char* text : {">=", "=", "<="})
            op.AddItem(text, op.Count());
    }
    if (Book()) Fill();
    direction.Select(0);
    Apply();
}

void GrainBidsPresenter::Fill()
{
    // The instruments and the dictionaries, all of one answer.
    const tables::ReferenceReading reading = m_services.HoldReferenceSets(true);
    orders::IOrderCombo& instruments = m_view.Combo(b::kInstrument);
    instruments.Clear();
    m_securityCodes.clear();
    instruments.AddItem(W("(все инструменты)"), -1);
    if (const CTRowSet* securities = m_services.ReferenceSet("securities")) {
        std::lock_guard lock(securities->GetRowsLock());
        for (int i = 0; i < securities->GetCount(); ++i) {
            const CTRow& row = *securities->GetRow(i);
            // Skipped rows make list positions differ from row numbers, so each item carries its
            // index in m_securityCodes. If only rows 0 and 2 are marked, they get 0 and 1.
            if (!row.GetMark()) continue;
            instruments.AddItem(rows::Raw(row, "etc_shortname"), static_cast<int>(m_securityCodes.size()));
            m_securityCodes.push_back(rows::Raw(row, "etc_seccode"));
        }
    }
    instruments.Select(0);
    auto fill = [&](int id, const char* dictionary, std::vector<std::string>& codes) {
        orders::IOrderCombo& combo = m_view.Combo(id);
        combo.Clear();
        codes.clear();
        combo.AddItem(W("(все)"), -1);
        if (const CEnumData* entries = m_services.Enumeration(dictionary))
            for (const auto& [code, name] : entries->GetEntries()) {
                combo.AddItem(name.empty() ? code : name, static_cast<int>(codes.size()));
                codes.push_back(code);
            }
        combo.Select(0);
    };
    fill(b::kElevator, "ZernoElevator", m_elevatorCodes);
    fill(b::kOrderType, "ZernoOrderType", m_typeCodes);
}

void GrainBidsPresenter::OnCommand(int id)
{
    // Choices take effect on "Применить" only.
    if (id == b::kApply) Apply();
}

// The "all" items carry -1 and yield an empty code, which adds no term to the condition.
std::string GrainBidsPresenter::Code(int id, const std::vector<std::string>& codes) const
{
    const orders::IOrderCombo& combo = m_view.Combo(id);
    const int sel = combo.Selection();
    const int index = sel < 0 ? -1 : combo.ItemData(sel);
    return index >= 0 && index < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(index)]
                                                                : std::string();
}

GrainBidsChoice GrainBidsPresenter::Pull() const
{
    GrainBidsChoice c;
    // No selection (negative) becomes 0, meaning both directions.
    c.direction = std::max(0, m_view.Combo(b::kDirection).Selection());
    c.orderType = Code(b::kOrderType, m_typeCodes);
    c.elevator = Code(b::kElevator, m_elevatorCodes);
    c.priceOperator = m_view.Text(b::kPriceOperator);
    c.price = m_view.Text(b::kPrice);
    c.securityCode = Code(b::kInstrument, m_securityCodes);
    return c;
}

void GrainBidsPresenter::Apply()
{
    const GrainBidsChoice choice = Pull();
    const std::shared_ptr<CTableData> book = Book();
    if (!book) return;
    {
        // One lock covers reading the header and setting the condition, so the column indexes
        // belong to the header in force.
        std::lock_guard lock(book->GetRowSet()->GetRowsLock());
        m_condition = GrainBidsCondition(book->GetRowSet()->GetHeader(), choice);
        book->SetViewCondition(m_entry, m_condition);
    }
    book->RefilterRows(true);
    book->NotifyViews(0, 0);
}

}  // namespace kestra::orderforms
