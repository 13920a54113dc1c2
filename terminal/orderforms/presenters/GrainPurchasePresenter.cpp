#include "terminal/orderforms/presenters/GrainPurchasePresenter.h"

#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orderforms {

namespace p = ids::purchase;

namespace {

constexpr int kNothingChosen = -2;

// The names of a dictionary's entries, each item carrying its entry's index.
void FillNames(orders::IOrderCombo& combo, const CEnumData* entries, std::vector<std::string>* codes)
{
    combo.Clear();
    if (!entries) return;
    int index = 0;
    for (const auto& [code, name] : entries->GetEntries()) {
        combo.AddItem(name.empty() ? code : name, index++);
        if (codes) codes->push_back(code);
    }
}

// The column of the chosen entry's reference row (its key when `column` is
// empty), the row found by the entry's key; empty for an entry that stands
// for no row ("(все ...)"). False when the entry's row is gone.
bool ChosenCell(const CTRowSet* rows, const orders::IOrderCombo& combo, std::string_view column, std::string& out)
{
    out.clear();
    const std::string key = orders::ChosenKey(combo);
    if (key.empty()) return true;
    if (!rows) return false;
    std::lock_guard lock(rows->GetRowsLock());
    const CTRow* row = orders::FindKeyedRow(rows, column, key);
    if (!row) return false;
    out = column.empty() ? row->GetKey() : rows::Raw(*row, column);
    return true;
}

}  // namespace

GrainPurchasePresenter::GrainPurchasePresenter(IOrderFormView& view, orders::OrderServices& services,
                                               std::function<void()> reloadOrderForm)
    : m_view(view), m_services(services), m_reloadOrderForm(std::move(reloadOrderForm)),
      m_order(std::make_unique<orders::COrderData>(services))
{
    m_order->SetKind(31);
}

GrainPurchasePresenter::~GrainPurchasePresenter() = default;

void GrainPurchasePresenter::FillInstruments(const std::string& kept)
{
    orders::IOrderCombo& instruments = m_view.Combo(p::kInstrument);
    instruments.Clear();
    instruments.AddItem(W("(все инструменты)"), -1);
    if (const CTRowSet* securities = m_services.ReferenceSet("securities")) {
        std::lock_guard lock(securities->GetRowsLock());
        for (int i = 0; i < securities->GetCount(); ++i) {
            const CTRow& row = *securities->GetRow(i);
            if (row.GetMark()) instruments.AddItem(rows::Raw(row, "etc_shortname"), 0, row.GetKey());
        }
    }
    // The instrument chosen; none when the list no longer has it. Every
    // instrument is the window's default only where none was chosen.
    orders::SettleKey(instruments, kept);
}

void GrainPurchasePresenter::InitialUpdate()
{
    // The instruments, the dictionaries and the accounts, all of one answer.
    const tables::ReferenceReading reading = m_services.HoldReferenceSets(true);
    FillInstruments();

    m_stationCodes.clear();
    orders::IOrderCombo& stations = m_view.Combo(p::kStation);
    FillNames(stations, m_services.Enumeration("ZernoStation"), &m_stationCodes);
    stations.Select(stations.AddItem(W("(не указана)"), -1));
    for (auto [id, dictionary] : {std::pair{p::kElevator, "ZernoElevator"}, std::pair{p::kRegion, "ZernoRegion"}}) {
        orders::IOrderCombo& combo = m_view.Combo(id);
        FillNames(combo, m_services.Enumeration(dictionary), nullptr);
        if (combo.Count() > 0) combo.Select(0);
    }

    orders::FillClientCombo(*m_order, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    m_view.Show(ids::kClient, false);
    m_view.ClientCodeEdit().Show(false);
    orders::IOrderCombo& accounts = m_view.Combo(p::kAccount);
    accounts.Clear();
    orders::FillFirmAccountCombo(*m_order, m_view.Combo(ids::kClient), accounts);
    accounts.Select(accounts.AddItem(W("(все счета)"), -1));
    accounts.Enable(true);

    m_view.SetChecked(p::kAtElevator, false);
    m_view.SetChecked(p::kInRegion, false);
    m_view.SetChecked(p::kAnyElevator, true);
    OnPlaceChosen();
}

void GrainPurchasePresenter::OnCommand(int id)
{
    switch (id) {
    case p::kAtElevator:
    case p::kInRegion:
    case p::kAnyElevator:
        // One radio of the group at a time.
        for (int radio : {p::kAtElevator, p::kInRegion, p::kAnyElevator})
            m_view.SetChecked(radio, radio == id);
        OnPlaceChosen();
        break;
    case p::kStation: OnStation(); break;
    case p::kInstrument:
    case p::kAccount:
    case p::kElevator:
    case p::kRegion: UpdateApply(); break;
    case p::kApply: Apply(); break;
    default: break;
    }
}

void GrainPurchasePresenter::OnPlaceChosen()
{
    m_view.Enable(p::kElevator, m_view.Checked(p::kAtElevator));
    m_view.Enable(p::kRegion, m_view.Checked(p::kInRegion));
    UpdateApply();
}

int GrainPurchasePresenter::Chosen(int id) const
{
    const orders::IOrderCombo& combo = m_view.Combo(id);
    const int sel = combo.Selection();
    return sel < 0 || sel >= combo.Count() ? kNothingChosen : combo.ItemData(sel);
}

void GrainPurchasePresenter::UpdateApply()
{
    // "(все счета)" and "(все инструменты)" count as chosen.
    bool on = Chosen(p::kAccount) != kNothingChosen && Chosen(p::kInstrument) != kNothingChosen;
    if (m_view.Checked(p::kAtElevator)) on = on && Chosen(p::kElevator) != kNothingChosen;
    if (m_view.Checked(p::kInRegion)) on = on && Chosen(p::kRegion) != kNothingChosen;
    m_view.Enable(p::kApply, on);
}

void GrainPurchasePresenter::OnStation()
{
    if (!m_services.Enumeration("ZernoStation")) return;
    const int index = Chosen(p::kStation);
    SGrainPurchase purchase = m_services.GrainPurchase();
    purchase.destinationStation = index >= 0 && index < static_cast<int>(m_stationCodes.size())
                                      ? m_stationCodes[static_cast<std::size_t>(index)]
                                      : std::string();
    m_services.SetGrainPurchase(purchase);
    if (!purchase.destinationStation.empty() && m_reloadOrderForm) m_reloadOrderForm();
}

void GrainPurchasePresenter::Apply()
{
    if (!m_view.IsEnabled(p::kApply)) return;
    SGrainPurchase purchase = m_services.GrainPurchase();
    const orders::IOrderCombo& accounts = m_view.Combo(p::kAccount);
    const orders::IOrderCombo& instruments = m_view.Combo(p::kInstrument);
    // A choice whose row left the reloaded tables is not applied. The
    // account and the instrument are looked up in the same answer.
    bool accountThere = false, instrumentThere = false;
    {
        const tables::ReferenceReading reading = m_services.HoldReferenceSets(true);
        accountThere = ChosenCell(m_services.ReferenceSet("accounts"), accounts, "firmaccount", purchase.firmAccount);
        instrumentThere =
            accountThere && ChosenCell(m_services.ReferenceSet("securities"), instruments, {}, purchase.securityKey);
    }
    if (!accountThere) {
        const std::string gone = orders::RowGoneText(W("Счет"), accounts.ItemText(accounts.Selection()));
        m_view.ShowProblem(gone);
        m_services.ShowWarning(gone);
        return;
    }
    if (!instrumentThere) {
        // Said where the trader looks, and the list shows what the server
        // lists now, so that he chooses again.
        const std::string gone = orders::RowGoneText(W("Инструмент"), instruments.ItemText(instruments.Selection()));
        m_view.ShowProblem(gone);
        m_services.ShowWarning(gone);
        FillInstruments(orders::ChosenKey(instruments));
        UpdateApply();
        return;
    }
    m_view.ShowProblem({});
    m_services.SetGrainPurchase(purchase);
}

}  // namespace kestra::orderforms
