// The deal report and refusal form on screen (template 250, kinds 18 and 19):
// its grid of deals, which follows the tables of deals and reports while the
// form is open, and its place in the order window's registry of forms.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/MessageSink.h"
#include "terminal/orderforms/NegotiatedDealForms.h"
#include "terminal/orderforms/presenters/DealReportPresenter.h"

class QTableWidget;

namespace kestra::orderforms {

class DealReportForm : public DealFormWidget, public IDealGrid {
public:
    explicit DealReportForm(IOrderFormHost& host);
    ~DealReportForm() override;

    // Shown: the form loads without sending at once, then follows the tables.
    void OnInitialUpdate() override;
    DealReportPresenter& Report() { return static_cast<DealReportPresenter&>(Presenter()); }

    // IDealGrid
    void Reset(const std::vector<std::string>& titles) override;
    void AddRow(const std::vector<std::string>& cells) override;
    int RowCount() const override;
    std::string Cell(int row, int column) const override;
    bool IsSelected(int row) const override;
    void SetSelected(int row, bool on) override;
    void ClearSelection() override;
    void EnableGrid(bool on) override;
    void AutoSize() override;

private:
    QTableWidget* m_grid;
    ui::MessageSink* m_sink;
    // Not kept alive by the form: the session's tables may go first.
    std::vector<std::weak_ptr<CTableProcess>> m_tables;
};

// Adds the form under its class name ("CFormOrderRpsR").
void RegisterDealReportForm(OrderFormRegistry& forms);

}  // namespace kestra::orderforms
