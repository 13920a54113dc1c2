#include "terminal/orderforms/GrainWindows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Cp1251.h"
#include "platform/ui/Dialog.h"
#include "terminal/orderforms/NumberRules.h"

namespace kestra::orderforms {

namespace {
QString Q(std::string_view cp1251) { return QString::fromStdString(cp1251::ToUtf8(cp1251)); }
std::string S(const QString& text) { return cp1251::FromUtf8(text.toStdString()); }
}  // namespace

class GrainBidsForm::ComboAdapter : public orders::IOrderCombo {
public:
    explicit ComboAdapter(QComboBox* combo) : m_combo(combo) {}
    void Clear() override { m_combo->clear(); }
    int AddItem(const std::string& text, int data) override
    {
        m_combo->addItem(Q(text), data);
        return m_combo->count() - 1;
    }
    int Count() const override { return m_combo->count(); }
    int ItemData(int index) const override { return m_combo->itemData(index).toInt(); }
    int Selection() const override { return m_combo->currentIndex(); }
    void Select(int index) override { m_combo->setCurrentIndex(index); }
    void Enable(bool on) override { m_combo->setEnabled(on); }
    void Show(bool on) override { m_combo->setVisible(on); }

private:
    QComboBox* m_combo;
};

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
    auto* price = new QLineEdit;
    price->setMaxLength(10);
    AcceptNumber(price, 8, false);
    ui::SetControlId(price, b::kPrice);
    m_grid->addWidget(price, r, 2);
    // Kept as the template has them: hidden, and not part of the condition.
    AddCombo(b::kStationOperator, ++r);
    auto* stationPrice = new QLineEdit;
    stationPrice->setMaxLength(10);
    ui::SetControlId(stationPrice, b::kStationPrice);
    m_grid->addWidget(stationPrice, r, 2);
    AddCombo(b::kOrderType, ++r);
    for (int id : {b::kStationOperator, b::kStationPrice, b::kOrderType})
        Show(id, false);
    auto* apply = new QPushButton(QString::fromUtf8("Применить"));
    ui::SetControlId(apply, b::kApply);
    m_grid->addWidget(apply, ++r, 1);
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

void GrainBidsForm::AddCombo(int id, int row, int column)
{
    auto* combo = new QComboBox;
    ui::SetControlId(combo, id);
    m_grid->addWidget(combo, row, column);
    m_combos[id] = std::make_unique<ComboAdapter>(combo);
}

std::string GrainBidsForm::Text(int id) const
{
    QWidget* w = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return S(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(w)) return S(combo->currentText());
    return {};
}

void GrainBidsForm::SetText(int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->setText(Q(text));
}

void GrainBidsForm::Enable(int id, bool on)
{
    if (QWidget* w = Control(id)) w->setEnabled(on);
}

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

void GrainBidsForm::PostToSelf(unsigned id)
{
    Post([this, id] { m_presenter->OnCommand(static_cast<int>(id)); });
}

}  // namespace kestra::orderforms
