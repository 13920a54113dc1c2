// The grain bids window's form (template 333): its numbered controls, which
// its presenter reads and writes, with "Применить" handed to the presenter.
#pragma once
#include <map>
#include <memory>

#include "platform/ui/Form.h"
#include "terminal/orderforms/presenters/GrainBidsPresenter.h"

class QComboBox;
class QGridLayout;

namespace kestra::orderforms {

class GrainBidsForm : public ui::Form, public IOrderFormView, public orders::IOrderText {
public:
    explicit GrainBidsForm(orders::OrderServices& services);
    ~GrainBidsForm() override;

    GrainBidsPresenter& Presenter() { return *m_presenter; }
    void OnInitialUpdate() override;

    // IOrderFormView
    std::string Text(int id) const override;
    void SetText(int id, const std::string& text) override;
    bool Checked(int) const override { return false; }
    void SetChecked(int, bool) override {}
    void Enable(int id, bool on) override;
    bool IsEnabled(int id) const override;
    void Show(int id, bool on) override;
    bool IsVisible(int id) const override;
    int Focused() const override { return 0; }
    void MoveButton(int, int, int) override {}
    orders::IOrderCombo& Combo(int id) override;
    orders::IOrderText& ClientCodeEdit() override { return *this; }
    void PostToSelf(unsigned id) override;
    // IOrderText: the form has no client code edit.
    void SetText(const std::string&) override {}
    void Show(bool) override {}

private:
    class ComboAdapter;
    void AddLabel(const char* utf8, int row);
    void AddCombo(int id, int row, int column = 1);

    QGridLayout* m_grid;
    std::map<int, std::unique_ptr<ComboAdapter>> m_combos;
    std::unique_ptr<GrainBidsPresenter> m_presenter;
};

}  // namespace kestra::orderforms
