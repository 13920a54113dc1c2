// The index order form (template 368, kind 5) with its basket grid, and its
// place in the order window's registry of forms.
#pragma once
#include <map>

#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/presenters/IndexOrderPresenter.h"

class QSpinBox;
class QTableWidget;
class QTimer;

namespace kestra::ui {
class FileDialogService;
}

namespace kestra::orderforms {

class IndexOrderForm : public OrderFormWidget, public IIndexFormControls {
public:
    IndexOrderForm(IOrderFormHost& host, IIndexOrderSettings& settings, ui::FileDialogService& files);
    ~IndexOrderForm() override;

    IndexOrderPresenter& Index() { return *m_index; }
    QTableWidget* Grid() const { return m_grid; }

    void OnInitialUpdate() override;

    // IIndexFormControls
    void ShowBasket(const idx::IndexBasket& basket) override;
    void FocusRow(int row) override;
    void SetSpinPosition(int tenths) override;
    void StartTimer(int ms) override;
    bool AskYesNo(const std::string& text) override;
    std::string ChooseWeightFile() override;
    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The cell at a grid position (grid numbering: header row 0).
    const CGridCellIdx& CellAt(int row, int column);

    ui::FileDialogService& m_files;
    IndexOrderPresenter* m_index = nullptr;
    QTableWidget* m_grid = nullptr;
    QSpinBox* m_spin = nullptr;
    QTimer* m_timer = nullptr;
    std::map<std::pair<int, int>, CGridCellIdx> m_cells;
    int m_spinAt = 0;
    bool m_movingSpin = false;
    bool m_filling = false;
};

// Adds the index order form under its class name ("CFormOrderIdx").
void RegisterIndexOrderForm(OrderFormRegistry& forms, IIndexOrderSettings& settings, ui::FileDialogService& files);

}  // namespace kestra::orderforms
