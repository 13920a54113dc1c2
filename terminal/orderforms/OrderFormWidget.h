// The window side of an order form: a form of numbered controls that its
// presenter reads and writes, with the user's clicks, choices and typing
// handed to the presenter. A form class adds its controls and its presenter.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/ui/Form.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"

class QComboBox;
class QGridLayout;
class QKeyEvent;
class QLabel;

namespace kestra::orderforms {

// The number of the line that tells what keeps "ВВОД" disabled.
inline constexpr int kProblemLineId = 1699;

// The form's own numbered controls of one kind: a form inside it (a linked
// order's panel) numbers its controls by itself.
template <class T>
std::vector<std::pair<int, T*>> NumberedControls(const QWidget& form)
{
    std::vector<std::pair<int, T*>> out;
    for (T* control : form.findChildren<T*>()) {
        bool numbered = false;
        const int id = control->objectName().toInt(&numbered);
        bool own = numbered;
        for (QWidget* w = control->parentWidget(); own && w && w != &form; w = w->parentWidget())
            own = qobject_cast<ui::Form*>(w) == nullptr;
        if (own) out.emplace_back(id, control);
    }
    return out;
}

class OrderFormWidget : public ui::Form, public IOrderFormView, public orders::IOrderText {
public:
    OrderFormWidget(int formId, IOrderFormHost& host);
    ~OrderFormWidget() override;

    OrderFormPresenter& Presenter() { return *m_presenter; }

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
    void SetReadOnly(int id, bool on) override;
    bool IsReadOnly(int id) const override;
    int Focused() const override { return m_editing; }
    void SetFocus(int id) override;
    void MoveButton(int id, int x, int grow) override;
    orders::IOrderCombo& Combo(int id) override;
    orders::IOrderText& ClientCodeEdit() override { return *this; }
    void PostToSelf(unsigned id) override;
    void SetNotation(int id, const orders::NumberNotation& notation) override;
    void ShowProblem(const std::string& text) override;
    FormEntries Entries(const std::vector<int>& except) const override;
    void RestoreEntries(const FormEntries& entries) override;
    // IOrderText: the client code edit.
    void SetText(const std::string& text) override { SetText(ids::kClientCode, text); }
    void Show(bool on) override { Show(ids::kClientCode, on); }

    void OnInitialUpdate() override;

protected:
    void SetPresenter(std::unique_ptr<OrderFormPresenter> presenter) { m_presenter = std::move(presenter); }
    // Two radios of the form that clear each other when clicked, as the
    // buy/sell and limit/market pairs of every form do.
    void PairRadios(int first, int second);
    // Where the user's clicks, choices and typing go: the form's presenter.
    virtual void ControlCommand(int id) { m_presenter->OnUserCommand(id); }
    virtual void ControlTextChanged(int id) { m_presenter->OnUserText(id); }
    // The controls, placed row by row in two columns. The rows scroll in the
    // form's pane; the send, withdraw and pocket buttons stand below it, in
    // their own rows, with the problem line above them.
    void AddLabel(int id, const char* utf8, int row, int column);
    void AddEdit(int id, int maxLength, int row, int column);
    // A date picker (its text "YYYYMMDD") and a time picker ("HHMMSS"): they
    // hold only dates and times that exist.
    void AddDate(int id, int row, int column);
    void AddTime(int id, int row, int column);
    void AddCombo(int id, int row, int column);
    void AddButton(int id, const char* utf8, int row, int column);
    void AddRadio(int id, const char* utf8, int row, int column);
    void AddCheck(int id, const char* utf8, int row, int column);
    // A caption that is clicked like a button: underlined, with a pointing hand.
    void AddLink(int id, const char* utf8, int row, int column);
    // A control of a form's own kind, placed and numbered like the others,
    // over `columns` columns.
    void AddControl(int id, QWidget* widget, int row, int column, int columns = 1)
    {
        Track(id, widget, row, column, columns);
    }
    // The rows most forms open with, after `row`: the order number, the
    // client's list and code edit and the trade-account list, captioned by
    // labels `labelId` and `labelId + 1`.
    void AddClientRows(int& row, int labelId = 1800);
    // The head of the compact forms: the kind and action lists, the order
    // number, the client list beside its code edit, the trade-account list
    // beside the instrument list; returns the last row used.
    int AddCompactHead();
    // The send, withdraw and pocket buttons on the two rows after `row`.
    void AddSendButtons(int& row);
    // The edit upper-cases what is typed or pasted into it; a text the form
    // writes into it stays as it is.
    void UpperCase(int id);
    // The button that Enter presses (the send button of the forms that have one).
    void SetDefaultButton(int id);
    // Enter presses the focused button or else the default button; Esc is
    // the form's cancel command.
    void keyPressEvent(QKeyEvent* event) override;

    IOrderFormHost& m_host;

private:
    class ComboAdapter;
    class RowsPane;
    QWidget* Find(int id) const;
    void MakeProblemLine();
    void Track(int id, QWidget* widget, int row, int column, int columns = 1);
    // The grid that holds the control.
    QGridLayout* GridOf(QWidget* control) const;
    // The user changed the control `id` (typed into it, or set a picker):
    // the presenter hears of it while the control is the one being edited.
    void UserChanged(int id);

    RowsPane* m_pane;             // scrolls the rows when the form is higher or wider than its place
    QGridLayout* m_grid;          // the rows
    QGridLayout* m_buttons;       // below the pane: "ВВОД", "&СНЯТЬ", "В карман >>"
    QLabel* m_problem = nullptr;  // below the pane: what keeps "ВВОД" disabled, when anything does
    std::unique_ptr<OrderFormPresenter> m_presenter;
    std::map<int, std::unique_ptr<ComboAdapter>> m_combos;
    std::map<int, bool> m_visible;
    int m_editing = 0;
    // The edits whose letters the trader types come out in capitals.
    std::set<int> m_upperCase;
    int m_defaultButton = 0;
    bool m_writing = false;  // the form writes a picker's value, which is no user's change
};

}  // namespace kestra::orderforms
