/*
 * Builds the two grain windows, the bid filter and the purchase form, and lets their presenters
 * work the controls by id. A click, and in the purchase form also a choice in a list, goes to the
 * presenter's OnCommand; the presenter then reads and writes through the view methods, which look
 * the widget up each time. Lists are reached through adapters held in m_combos, other controls
 * straight through the Qt widget. In both forms the presenter is created after the controls and
 * destroyed before them.
 */
#include "terminal/orderforms/GrainWindows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/QtConvert.h"
#include "terminal/orderforms/FormEdit.h"
#include "terminal/orderforms/QtOrderCombo.h"

namespace kestra::orderforms {

namespace {
using kestra::ui::Q;
using kestra::ui::S;

}  // namespace

// Adds nothing to QtOrderCombo: the nested name lets the header declare the map without including
// that class. It must be defined before the constructor and destructor below, which need the
// complete type to delete the map's entries.
class GrainBidsForm::ComboAdapter : public QtOrderCombo {
public:
    using QtOrderCombo::QtOrderCombo;
};

// The widgets are created without a parent; adding them to the layout of this form makes the form
// their parent, and Qt deletes them with it.
GrainBidsForm::GrainBidsForm(orders::OrderServices& services)
    : ui::Form(kGrainBidsFormId), m_grid(new QGridLayout(this))
{
    namespace b = ids::bids;
    int r = 0;
    AddLabel("Инструмент:", r);
    AddCombo(b::kInstrument, r);
    AddLabel("Элеватор:", ++r);
    AddCombo(b::kElevator, r);
    AddLabel("Операция:", ++r);
    AddCombo(b::kDirection, r);
    AddLabel("Цена на элеваторе:", ++r);
    AddCombo(b::kPriceOperator, r);
    auto* price = new FormEdit;
    price->setMaxLength(10);
    price->SetNotation({8, false, 0});
    ui::SetControlId(price, b::kPrice);
    m_grid->addWidget(price, r, 2);
    // Kept as the template has them: hidden, and not part of the condition.
    AddCombo(b::kStationOperator, ++r);
    auto* stationPrice = new QLineEdit;
    stationPrice->setMaxLength(10);
    ui::SetControlId(stationPrice, b::kStationPrice);
    m_grid->addWidget(stationPrice, r, 2);
    AddCombo(b::kOrderType, ++r);
    // Hidden controls still answer to their ids. Qt leaves a child hidden explicitly as it is when
    // the window itself is shown later.
    for (int id : {b::kStationOperator, b::kStationPrice, b::kOrderType})
        Show(id, false);
    auto* apply = new QPushButton(QString::fromUtf8("Применить"));
    ui::SetControlId(apply, b::kApply);
    m_grid->addWidget(apply, ++r, 1);
    // The lambda reads m_presenter when the button is clicked, not when it is connected, so
    // connecting before the presenter exists is fine.
    connect(apply, &QPushButton::clicked, this, [this] { m_presenter->OnCommand(ids::bids::kApply); });
    m_presenter = std::make_unique<GrainBidsPresenter>(*this, services);
}

// The presenter leaves the book while the controls are still there.
GrainBidsForm::~GrainBidsForm() { m_presenter.reset(); }

void GrainBidsForm::OnInitialUpdate() { m_presenter->InitialUpdate(); }

void GrainBidsForm::AddLabel(const char* utf8, int row)
{
    m_grid->addWidget(new QLabel(QString::fromUtf8(utf8)), row, 0);
}

// No signal of the list is connected here, unlike in the purchase form, so a choice alone makes
// the form send no command. Each id may be added once: a second call would replace the adapter and
// leave the first widget in the grid.
void GrainBidsForm::AddCombo(int id, int row, int column)
{
    auto* combo = new QComboBox;
    ui::SetControlId(combo, id);
    m_grid->addWidget(combo, row, column);
    m_combos[id] = std::make_unique<ComboAdapter>(combo);
}

// An empty result means either an empty field or an id with no edit or list behind it;
// qobject_cast passes a null widget through as null, so a missing control needs no check.
std::string GrainBidsForm::Text(int id) const
{
    QWidget* w = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return S(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(w)) return S(combo->currentText());
    return {};
}

// Writes to edits only. For a list nothing happens here; its content is changed through Combo().
void GrainBidsForm::SetText(int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) SetEditWhole(edit, text);
}

bool GrainBidsForm::Holds(int id, const std::string& text) const { return EditHoldsWhole(Control(id), text); }

int GrainBidsForm::TextLimit(int id) const { return EditTextLimit(Control(id)); }

void GrainBidsForm::SetReadOnly(int id, bool on) { SetEditReadOnly(Control(id), on); }

bool GrainBidsForm::IsReadOnly(int id) const { return IsEditReadOnly(Control(id)); }

void GrainBidsForm::SetFocus(int id) { FocusControl(Control(id)); }

void GrainBidsForm::Enable(int id, bool on)
{
    if (QWidget* w = Control(id)) w->setEnabled(on);
}

// Qt also reports a control as disabled while a parent is disabled, so this is not merely the last
// value given to Enable.
bool GrainBidsForm::IsEnabled(int id) const
{
    QWidget* w = Control(id);
    return w && w->isEnabled();
}

void GrainBidsForm::Show(int id, bool on)
{
    if (QWidget* w = Control(id)) w->setVisible(on);
}

bool GrainBidsForm::IsVisible(int id) const
{
    QWidget* w = Control(id);
    // isHidden() tells whether the control itself was hidden, while isVisible() would be false for
    // every control until the window is on screen. Before the window opens, the price thus counts
    // as visible and the station price does not.
    return w && !w->isHidden();
}

orders::IOrderCombo& GrainBidsForm::Combo(int id)
{
    auto it = m_combos.find(id);
    if (it == m_combos.end()) {
        // A list the form has not got: an empty stand-in keeps fill calls harmless.
        auto* combo = new QComboBox(this);
        combo->hide();
        it = m_combos.emplace(id, std::make_unique<ComboAdapter>(combo)).first;
    }
    return *it->second;
}

void GrainBidsForm::SetNotation(int id, const orders::NumberNotation& notation)
{
    // Only a FormEdit takes a notation; the hidden station price is a plain QLineEdit, so a call
    // for it has no effect.
    if (auto* edit = qobject_cast<FormEdit*>(Control(id))) edit->SetNotation(notation);
}

void GrainBidsForm::PostToSelf(unsigned id)
{
    // The id reaches the presenter by the same entry as a button click. It is captured by value,
    // as the lambda may run after this call has returned.
    Post([this, id] { m_presenter->OnCommand(static_cast<int>(id)); });
}

// ---------------------------------------------------------------- purchase form

GrainPurchaseForm::GrainPurchaseForm(orders::OrderServices& services, std::function<void()> reloadOrderForm)
    : ui::Form(kGrainPurchaseFormId), m_grid(new QGridLayout(this))
{
    namespace p = ids::purchase;
    int r = 0;
    AddLabel("Установите станцию назначения:", r);
    AddCombo(p::kStation, r);
    AddLabel("Торговый счет:", ++r);
    AddCombo(p::kAccount, r);
    AddLabel("Инструмент:", ++r);
    AddCombo(p::kInstrument, r);
    AddLabel("Количество лотов:", ++r);
    AddEdit(p::kLots, r);
    AddLabel("Цена за 1 тонну на станции назначения с учетом ж/д тарифа:", ++r);
    AddEdit(p::kPrice, r);
    AddLabel("Выбор элеватора:", ++r);
    // Three ways to choose the elevator: the first two have a list beside them to name the
    // elevator or the region, the third needs none.
    AddRadio(p::kAtElevator, "На конкретном элеваторе:", ++r);
    AddCombo(p::kElevator, r);
    AddRadio(p::kInRegion, "На любом элеваторе в пределах области:", ++r);
    AddCombo(p::kRegion, r);
    AddRadio(p::kAnyElevator, "На любом элеваторе", ++r);
    // Hidden: they only scope the trade accounts.
    AddCombo(ids::kClient, ++r, 0);
    AddEdit(ids::kClientCode, r);
    Show(ids::kClient, false);
    Show(ids::kClientCode, false);
    // Has to follow the AddEdit calls: SetNotation looks the edit up by id and silently does
    // nothing when it is not there yet.
    SetNotation(p::kLots, {});
    SetNotation(p::kPrice, {2, false, 0});
    auto* apply = new QPushButton(QString::fromUtf8("Применить"));
    ui::SetControlId(apply, p::kApply);
    m_grid->addWidget(apply, ++r, 1);
    connect(apply, &QPushButton::clicked, this, [this] { m_presenter->OnCommand(ids::purchase::kApply); });
    // Created last, since its constructor is handed the form as its view. The callback is moved
    // into it, so `reloadOrderForm` must not be used after this line.
    m_presenter = std::make_unique<GrainPurchasePresenter>(*this, services, std::move(reloadOrderForm));
}

// Ends the presenter before the adapters in m_combos and the widgets, which the base class deletes
// later still.
GrainPurchaseForm::~GrainPurchaseForm() { m_presenter.reset(); }

void GrainPurchaseForm::OnInitialUpdate() { m_presenter->InitialUpdate(); }

void GrainPurchaseForm::AddLabel(const char* utf8, int row, int column)
{
    m_grid->addWidget(new QLabel(QString::fromUtf8(utf8)), row, column);
}

void GrainPurchaseForm::AddCombo(int id, int row, int column)
{
    auto* combo = new QComboBox;
    ui::SetControlId(combo, id);
    m_grid->addWidget(combo, row, column);
    m_combos[id] = std::make_unique<QtOrderCombo>(combo);
    // `activated` is emitted when the user picks an entry, even the same one again, but not when
    // code changes the index. The presenter can therefore fill and set lists without getting
    // commands back.
    connect(combo, &QComboBox::activated, this, [this, id] { m_presenter->OnCommand(id); });
}

void GrainPurchaseForm::AddEdit(int id, int row)
{
    auto* edit = new FormEdit;
    // Bounds what can be typed. QLineEdit::setText would also cut to this length, a code of 7
    // characters to 5, which is why SetText goes through SetEditWhole instead.
    edit->setMaxLength(id == ids::kClientCode ? 5 : 10);
    ui::SetControlId(edit, id);
    m_grid->addWidget(edit, row, 1);
}

void GrainPurchaseForm::AddRadio(int id, const char* utf8, int row)
{
    auto* radio = new QRadioButton(QString::fromUtf8(utf8));
    radio->setAutoExclusive(false);  // the presenter keeps one of the three
    ui::SetControlId(radio, id);
    m_grid->addWidget(radio, row, 0);
    // With auto-exclusion off, a click on a marked radio unmarks it, so the final marks depend on
    // what the presenter sets in OnCommand. Its SetChecked calls do not emit `clicked` and so
    // cause no loop.
    connect(radio, &QRadioButton::clicked, this, [this, id] { m_presenter->OnCommand(id); });
}

std::string GrainPurchaseForm::Text(int id) const
{
    QWidget* w = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return S(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(w)) return S(combo->currentText());
    return {};
}

void GrainPurchaseForm::SetText(int id, const std::string& text)
{
    // The hidden client code edit, which the order model fills, included: never cut.
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) SetEditWhole(edit, text);
}

bool GrainPurchaseForm::Holds(int id, const std::string& text) const { return EditHoldsWhole(Control(id), text); }

int GrainPurchaseForm::TextLimit(int id) const { return EditTextLimit(Control(id)); }

// Anything that is not a button, and any unknown id, counts as not checked.
bool GrainPurchaseForm::Checked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button && button->isChecked();
}

void GrainPurchaseForm::SetChecked(int id, bool on)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) button->setChecked(on);
}

void GrainPurchaseForm::SetReadOnly(int id, bool on) { SetEditReadOnly(Control(id), on); }

bool GrainPurchaseForm::IsReadOnly(int id) const { return IsEditReadOnly(Control(id)); }

void GrainPurchaseForm::SetFocus(int id) { FocusControl(Control(id)); }

void GrainPurchaseForm::Enable(int id, bool on)
{
    if (QWidget* w = Control(id)) w->setEnabled(on);
}

bool GrainPurchaseForm::IsEnabled(int id) const
{
    QWidget* w = Control(id);
    return w && w->isEnabled();
}

void GrainPurchaseForm::Show(int id, bool on)
{
    if (QWidget* w = Control(id)) w->setVisible(on);
}

bool GrainPurchaseForm::IsVisible(int id) const
{
    QWidget* w = Control(id);
    return w && !w->isHidden();
}

orders::IOrderCombo& GrainPurchaseForm::Combo(int id)
{
    auto it = m_combos.find(id);
    if (it == m_combos.end()) {
        // A list the form has not got: an empty stand-in keeps fill calls harmless.
        auto* combo = new QComboBox(this);
        combo->hide();
        it = m_combos.emplace(id, std::make_unique<QtOrderCombo>(combo)).first;
    }
    return *it->second;
}

void GrainPurchaseForm::SetNotation(int id, const orders::NumberNotation& notation)
{
    if (auto* edit = qobject_cast<FormEdit*>(Control(id))) edit->SetNotation(notation);
}

// The message becomes the tooltip of the apply button, without a dialog, and stays there until the
// next call replaces it.
void GrainPurchaseForm::ShowProblem(const std::string& text)
{
    // As far as the screen shows it, whatever the length of the texts it names.
    if (QWidget* apply = Control(ids::purchase::kApply)) apply->setToolTip(Q(ui::ShownOnScreen(text, *apply)));
}

void GrainPurchaseForm::PostToSelf(unsigned id)
{
    Post([this, id] { m_presenter->OnCommand(static_cast<int>(id)); });
}

// The overloads without an id serve IOrderText. ClientCodeEdit() returns the form itself, so what
// is set through that interface lands in the client code edit.
void GrainPurchaseForm::SetText(const std::string& text) { SetText(ids::kClientCode, text); }

// Passing true here does reveal the edit that the constructor hid.
void GrainPurchaseForm::Show(bool on) { Show(ids::kClientCode, on); }

}  // namespace kestra::orderforms
