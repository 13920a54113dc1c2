// The grain windows' forms (templates 333 and 345): their numbered controls,
// which their presenters read and write, with "Применить" handed to the
// presenters.
#pragma once
#include <functional>
#include <map>
#include <memory>

#include "platform/ui/Form.h"
#include "terminal/orderforms/presenters/GrainBidsPresenter.h"
#include "terminal/orderforms/presenters/GrainPurchasePresenter.h"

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
    bool Holds(int id, const std::string& text) const override;
    int TextLimit(int id) const override;
    bool Checked(int) const override { return false; }
    void SetChecked(int, bool) override {}
    void Enable(int id, bool on) override;
    bool IsEnabled(int id) const override;
    void Show(int id, bool on) override;
    bool IsVisible(int id) const override;
    int Focused() const override { return 0; }
    void SetFocus(int id) override;
    void SetReadOnly(int id, bool on) override;
    bool IsReadOnly(int id) const override;
    void MoveButton(int, int, int) override {}
    orders::IOrderCombo& Combo(int id) override;
    orders::IOrderText& ClientCodeEdit() override { return *this; }
    void PostToSelf(unsigned id) override;
    void SetNotation(int id, const orders::NumberNotation& notation) override;
    // The window sends nothing: a wrong price just filters nothing.
    void ShowProblem(const std::string&) override {}
    // The window lists bids, not reference rows: nothing of it is refilled.
    FormEntries Entries(const std::vector<int>&) const override { return {}; }
    void RestoreEntries(const FormEntries&) override {}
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

// The purchase-form window's controls.
class GrainPurchaseForm : public ui::Form, public IOrderFormView, public orders::IOrderText {
public:
    // `reloadOrderForm`: what a chosen station asks of the open order window.
    GrainPurchaseForm(orders::OrderServices& services, std::function<void()> reloadOrderForm);
    ~GrainPurchaseForm() override;

    void OnInitialUpdate() override;

    // IOrderFormView
    std::string Text(int id) const override;
    void SetText(int id, const std::string& text) override;
    bool Holds(int id, const std::string& text) const override;
    int TextLimit(int id) const override;
    bool Checked(int id) const override;
    void SetChecked(int id, bool on) override;
    void Enable(int id, bool on) override;
    bool IsEnabled(int id) const override;
    void Show(int id, bool on) override;
    bool IsVisible(int id) const override;
    int Focused() const override { return 0; }
    void SetFocus(int id) override;
    void SetReadOnly(int id, bool on) override;
    bool IsReadOnly(int id) const override;
    void MoveButton(int, int, int) override {}
    orders::IOrderCombo& Combo(int id) override;
    orders::IOrderText& ClientCodeEdit() override { return *this; }
    void PostToSelf(unsigned id) override;
    void SetNotation(int id, const orders::NumberNotation& notation) override;
    void ShowProblem(const std::string& text) override;
    // The window looks its choices up by key when it applies them; it is not refilled.
    FormEntries Entries(const std::vector<int>&) const override { return {}; }
    void RestoreEntries(const FormEntries&) override {}
    // IOrderText: the hidden client code edit.
    void SetText(const std::string& text) override;
    void Show(bool on) override;

private:
    void AddLabel(const char* utf8, int row, int column = 0);
    void AddCombo(int id, int row, int column = 1);
    void AddEdit(int id, int row);
    void AddRadio(int id, const char* utf8, int row);

    QGridLayout* m_grid;
    std::map<int, std::unique_ptr<orders::IOrderCombo>> m_combos;
    std::unique_ptr<GrainPurchasePresenter> m_presenter;
};

}  // namespace kestra::orderforms
