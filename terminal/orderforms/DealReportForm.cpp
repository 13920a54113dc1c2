/*
 * Lays out the deal report form and acts as the grid its presenter writes to and reads back. When
 * shown, the form has the presenter fill the lists, then subscribes its message sink to three
 * server tables, whose change messages make the presenter rebuild the grid. The trader's row
 * selection goes the other way, as a control command, while row and selection changes made through
 * the grid methods are kept silent by signal blockers. The destructor ends the subscriptions of
 * the tables that still exist.
 */
#include "terminal/orderforms/DealReportForm.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtConvert.h"
#include "terminal/tables/CTableProcess.h"

namespace kestra::orderforms {

namespace rp = ids::report;

namespace {

using kestra::ui::Q;

}  // namespace

DealReportForm::DealReportForm(IOrderFormHost& host)
    : DealFormWidget(kDealReportFormId, host), m_grid(new QTableWidget), m_sink(new ui::MessageSink(this))
{
    // The tables of deals and reports changed: the grid is built again, its selection kept.
    m_sink->On(CTableProcess::kDefaultMessage, [this](ui::Message&) { Report().RefreshDealsGrid(); });
    m_sink->On(CTableProcess::kChangeListenerMessage, [this](ui::Message&) { Report().RefreshDealsGrid(); });
    ui::KeepNoRowOnFocus(*m_grid);
    int row = 0;
    AddCombo(ids::kAction, row, 0);
    AddCombo(ids::kKind, row, 1);
    AddLabel(ids::kNumber, "№", ++row, 0);
    Show(ids::kNumber, false);
    AddLabel(1800, "&Торг. счет", ++row, 0);
    AddCombo(rp::kAccount, row, 1);
    AddLabel(1801, "&Инструмент", ++row, 0);
    AddCombo(rp::kSecurity, row, 1);
    AddLabel(1802, "&Партнер", ++row, 0);
    AddCombo(rp::kPartner, row, 1);
    AddLabel(1803, "Торг. счет партнера", ++row, 0);
    AddCombo(rp::kPartnerAccount, row, 1);
    AddLabel(1804, "Тип клиринга", ++row, 0);
    AddCombo(rp::kClearingType, row, 1);
    Enable(rp::kClearingType, false);
    AddLabel(1805, "Неисполненные сделки", ++row, 0);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each click adds or drops one row without a modifier key, so several deals can be marked
    // together.
    m_grid->setSelectionMode(QAbstractItemView::MultiSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    AddControl(rp::kGrid, m_grid, ++row, 0);
    // Raised by the trader's own selection: Reset, AddRow, SetSelected and ClearSelection block
    // the grid's signals, so their changes bring no command.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] { ControlCommand(rp::kGrid); });
    AddButton(rp::kShowAll, "Показать все", ++row, 1);
    AddLabel(1806, "Объем", ++row, 0);
    AddEdit(rp::kTotalValue, 32, row, 1);
    AddLabel(1807, "Кол-во", ++row, 0);
    AddEdit(rp::kTotalQuantity, 32, row, 1);
    for (int id : {rp::kTotalValue, rp::kTotalQuantity})
        if (auto* edit = Control<QLineEdit>(id)) edit->setReadOnly(true);
    AddCheck(rp::kNoConfirmation, "Без подтверждения", ++row, 0);
    AddLabel(1808, "Отступной при отказе от исполнения сделки", ++row, 0);
    AddRadio(rp::kPay, "&Заплатить", ++row, 0);
    AddRadio(rp::kReceive, "&Получить", row, 1);
    AddLabel(1809, "Сумма", ++row, 0);
    AddEdit(rp::kCompensation, 16, row, 1);
    AddSendButtons(row);
    // Report() casts the presenter to DealReportPresenter without a check, so the type set here
    // must stay that one.
    SetPresenter(std::make_unique<DealReportPresenter>(*this, m_host, *this, *this));
}

DealReportForm::~DealReportForm()
{
    // A table that went before the form locks to null and is passed over.
    for (const auto& weak : m_tables)
        if (auto table = weak.lock()) table->Unsubscribe(m_sink->Target());
}

void DealReportForm::OnInitialUpdate()
{
    {
        // The form's lists are filled from one reference answer.
        std::optional<tables::ReferenceReading> reading;
        // The reading lives to the end of this block, so it covers all of Start(); with no order,
        // Start() runs without one.
        if (orders::COrderData* held = m_host.Order()) reading.emplace(held->Services().HoldReferenceSets(true));
        Report().Start();
    }
    orders::COrderData* order = m_host.Order();
    // Tables already held mean the form is subscribed, so a second call adds no second
    // subscription. If no table was found the first time, the list is still empty and the next
    // call looks again.
    if (!order || !m_tables.empty()) return;
    for (const char* name : {"RPTRADES", "RECVREPORTS", "SENDREPORTS"})
        if (auto table = order->Services().ServerTableProcess(name)) {
            table->Subscribe(m_sink->Target());
            m_tables.push_back(table);
        }
}

void DealReportForm::Reset(const std::vector<std::string>& titles)
{
    // Dropping selected rows would otherwise raise a selection command in the middle of the
    // rebuild.
    const QSignalBlocker quiet(m_grid);
    // clear() removes the items and headers but keeps the table's dimensions, so the rows have to
    // be dropped separately.
    m_grid->clear();
    m_grid->setRowCount(0);
    m_grid->setColumnCount(static_cast<int>(titles.size()));
    QStringList labels;
    for (const std::string& t : titles)
        labels << Q(t);
    m_grid->setHorizontalHeaderLabels(labels);
}

void DealReportForm::AddRow(const std::vector<std::string>& cells)
{
    const QSignalBlocker quiet(m_grid);
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    // Reset sets the width, so it must come first: with three columns, the last two of five cells
    // are left out, while a row of two cells leaves the third without an item, which Cell reads as
    // empty text.
    for (int c = 0; c < static_cast<int>(cells.size()) && c < m_grid->columnCount(); ++c)
        m_grid->setItem(row, c, new QTableWidgetItem(Q(cells[static_cast<std::size_t>(c)])));
}

int DealReportForm::RowCount() const { return m_grid->rowCount(); }

std::string DealReportForm::Cell(int row, int column) const
{
    const QTableWidgetItem* item = m_grid->item(row, column);
    return item ? cp1251::FromUtf8(item->text().toStdString()) : std::string();
}

// Column 0 answers for the whole row, since rows are selected whole; a row with no item there
// counts as not selected.
bool DealReportForm::IsSelected(int row) const
{
    const QTableWidgetItem* item = m_grid->item(row, 0);
    return item && item->isSelected();
}

void DealReportForm::SetSelected(int row, bool on)
{
    const QSignalBlocker quiet(m_grid);
    for (int c = 0; c < m_grid->columnCount(); ++c)
        if (QTableWidgetItem* item = m_grid->item(row, c)) item->setSelected(on);
}

void DealReportForm::ClearSelection()
{
    const QSignalBlocker quiet(m_grid);
    m_grid->clearSelection();
}

void DealReportForm::EnableGrid(bool on) { m_grid->setEnabled(on); }

void DealReportForm::AutoSize() { m_grid->resizeColumnsToContents(); }

void RegisterDealReportForm(OrderFormRegistry& forms)
{
    forms.Register("CFormOrderRpsR", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<DealReportForm>(host);
    });
}

}  // namespace kestra::orderforms
