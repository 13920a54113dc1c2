/*
 * Lets the user add, change and remove a chart's indicators. Free functions translate between a
 * kind of indicator and three numeric slots: labels and defaults, reading, making and applying.
 * CFormCfgTech lists the chart's indicators, each row holding a pointer to an indicator it doesn't
 * own, and keeps the edited values in color_, width_ and params_, while chosen_ is the indicator
 * being edited. Adding, applying and removing read the fields where needed, change the chart under
 * its lock and end in Refresh, which recalculates and redraws.
 */
#include "terminal/settings/TechAnalysisPage.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Services.h"
#include "terminal/charts/Indicator.h"
#include "terminal/charts/IndicatorList.h"
#include "terminal/settings/ColorButton.h"
#include "terminal/settings/ConfigTree.h"

#include "platform/ui/QtConvert.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>
#include <mutex>

namespace kestra::settings {

namespace {

using kestra::ui::Q;

// These numbers are compared with what GetType() returns and are stored as the combo's item data,
// so they must agree with the indicator classes.
constexpr int kSma = 101, kEma = 102, kBands = 103, kEnvelopes = 104, kMacd = 105, kSar = 106, kMomentum = 107,
              kAdx = 108, kRsi = 109;

// Every parameter travels as a double. Periods are cut towards zero on the way into an indicator,
// so 5.9 would become 5.
int Whole(double v) { return static_cast<int>(std::trunc(v)); }

// An integer edit takes up to three digits; a real one also a separator and
// up to three digits after it.
const QRegularExpression kIntegerText(QStringLiteral("[0-9]{0,3}"));
const QRegularExpression kRealText(QStringLiteral("[0-9]{0,3}([.,][0-9]{0,3})?"));

}  // namespace

// An unknown type still gets a readable name, so the combo never shows a blank entry.
std::string IndicatorKindName(int type)
{
    switch (type) {
    case kSma: return W("Простое скользящее среднее");
    case kEma: return W("Экспоненциальное скользящее среднее");
    case kBands: return W("Ленты Боллинджера");
    case kEnvelopes: return W("Огибающие линии");
    case kMacd: return W("Индикатор MACD");
    case kSar: return W("Параболическая система SAR");
    case kMomentum: return W("Моментум");
    case kAdx: return W("Индикатор ADX");
    case kRsi: return W("Индикатор RSI");
    default: return W("Неизвестный индикатор!");
    }
}

// Describes the parameter slots of a kind. Slot i means the same here as p[i] in MakeIndicator and
// ApplyIndicatorParameters and as element i of IndicatorParameters, so a new kind or a changed
// order has to be carried through all four. A type without a case returns the layout as
// constructed.
IndicatorKindLayout KindLayout(int type)
{
    IndicatorKindLayout k;
    switch (type) {
    case kBands:
        // count is how many slots are shown and exchanged with the fields; labels and defaults
        // beyond it are only padding.
        k.count = 3;
        k.labels = {W("Период:"), W("Число станд. откл.(верх.):"), W("Число станд. откл.(низ.):")};
        k.defaults = {5, 2.1, 2.1};
        k.real = {false, true, true};
        break;
    case kEnvelopes:
        k.count = 2;
        k.labels = {W("Период:"), W("Величина отклонения, %:"), {}};
        k.defaults = {5, 5.5, 0};
        k.real = {false, true, false};
        break;
    case kMacd:
        k.count = 3;
        k.labels = {W("Короткий период:"), W("Длинный период:"), W("Сигнальный период:")};
        k.defaults = {12, 24, 9};
        break;
    case kSar:
        k.count = 2;
        k.labels = {W("Шаг:"), W("Максимум:"), {}};
        k.defaults = {0.02, 0.2, 0};
        k.real = {true, true, false};
        break;
    case kSma:
    case kEma:
    case kMomentum:
    case kAdx:
    case kRsi:
        k.count = 1;
        k.labels = {W("Период:"), {}, {}};
        k.defaults = {5, 0, 0};
        break;
    default: break;
    }
    return k;
}

// Chooses by class rather than by type number, and fills the slots in the order KindLayout labels
// them. Kinds with nothing but a period reach the last line, and unused slots are 0.
std::array<double, 3> IndicatorParameters(const CCustomIndicator& indicator)
{
    if (const auto* b = dynamic_cast<const CBollingerBandsIndicator*>(&indicator))
        return {double(b->GetPeriods()), b->GetUpDeviation(), b->GetDownDeviation()};
    if (const auto* e = dynamic_cast<const CEnvelopesIndicator*>(&indicator))
        return {double(e->GetPeriods()), e->GetDeviation(), 0};
    if (const auto* m = dynamic_cast<const CMacdIndicator*>(&indicator))
        return {double(m->GetFast()), double(m->GetSlow()), double(m->GetSignal())};
    if (const auto* s = dynamic_cast<const CParabolicSarIndicator*>(&indicator))
        return {s->GetAcceleration(), s->GetMaximum(), 0};
    return {double(indicator.GetPeriods()), 0, 0};
}

// Returns null for a type without a case. That includes the 0 CurrentKind gives when nothing is
// chosen, so the caller has to test the result.
std::unique_ptr<CCustomIndicator> MakeIndicator(int type, const std::array<double, 3>& p, int color, int width)
{
    switch (type) {
    case kSma: return std::make_unique<CSimpleMovingAverageIndicator>(Whole(p[0]), color, width);
    case kEma: return std::make_unique<CExponentialMovingAverageIndicator>(Whole(p[0]), color, width);
    case kBands: return std::make_unique<CBollingerBandsIndicator>(Whole(p[0]), p[1], p[2], color, width);
    case kEnvelopes: return std::make_unique<CEnvelopesIndicator>(Whole(p[0]), p[1], color, width);
    case kMacd: return std::make_unique<CMacdIndicator>(Whole(p[0]), Whole(p[1]), Whole(p[2]), color, width);
    case kSar: return std::make_unique<CParabolicSarIndicator>(p[0], p[1], color, width);
    case kMomentum: return std::make_unique<CMomentumIndicator>(Whole(p[0]), color, width);
    case kAdx: return std::make_unique<CAdxIndicator>(Whole(p[0]), color, width);
    case kRsi: return std::make_unique<CRsiIndicator>(Whole(p[0]), color, width);
    default: return nullptr;
    }
}

void ApplyIndicatorParameters(CCustomIndicator& indicator, const std::array<double, 3>& p, int color, int width)
{
    // Set for every kind before the specific values. For SAR slot 0 is the step, so a step of 0.02
    // arrives here as 0 and the real value goes in through SetAcceleration below.
    indicator.SetPeriods(Whole(p[0]));
    indicator.SetColor(color);
    indicator.SetWidth(width);
    if (auto* b = dynamic_cast<CBollingerBandsIndicator*>(&indicator)) {
        b->SetUpDeviation(p[1]);
        b->SetDownDeviation(p[2]);
    } else if (auto* e = dynamic_cast<CEnvelopesIndicator*>(&indicator)) {
        e->SetDeviation(p[1]);
    } else if (auto* m = dynamic_cast<CMacdIndicator*>(&indicator)) {
        // The short period is slot 0, so it has also gone through SetPeriods above.
        m->SetFast(Whole(p[0]));
        m->SetSlow(Whole(p[1]));
        m->SetSignal(Whole(p[2]));
    } else if (auto* s = dynamic_cast<CParabolicSarIndicator*>(&indicator)) {
        s->SetAcceleration(p[0]);
        s->SetMaximum(p[1]);
    }
}

// Builds the controls and connections only; the kinds and the indicators come in OnInitialUpdate.
// The chart document may be null, the two dialog services may not, as they are references.
CFormCfgTech::CFormCfgTech(IChartPageDocument* chart, ui::MessageBoxService& boxes, ui::ColorDialogService& colors,
                           QWidget* parent)
    : SettingsPage(page::kTechAnalysis, parent), doc_(chart), boxes_(boxes), colors_(colors)
{
    auto* layout = new QHBoxLayout(this);
    auto* listGroup = new QGroupBox(QString::fromUtf8("Индикаторы"), this);
    auto* ll = new QVBoxLayout(listGroup);
    auto* list = new QListWidget(listGroup);
    ui::SetControlId(list, IDC_TECH_LIST);
    ui::KeepNoRowOnFocus(*list);
    ll->addWidget(list);
    layout->addWidget(listGroup);

    auto* right = new QVBoxLayout;
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("Тип:"), this), 0, 0);
    auto* kind = new QComboBox(this);
    ui::SetControlId(kind, IDC_TECH_KIND);
    grid->addWidget(kind, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("Цвет:"), this), 1, 0);
    auto* color = new CColorButton(this);
    ui::SetControlId(color, IDC_TECH_COLOR);
    grid->addWidget(color, 1, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("Толщина:"), this), 2, 0);
    auto* width = new QLineEdit(this);
    ui::SetControlId(width, IDC_TECH_WIDTH);
    width->setMaxLength(2);
    // Limits typing to two digits but accepts an empty field. The real range of the width is
    // checked in DoDataExchange.
    width->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), width));
    grid->addWidget(width, 2, 1);
    right->addLayout(grid);
    auto* props = new QGroupBox(QString::fromUtf8("Свойства"), this);
    auto* pl = new QGridLayout(props);
    // The three labels and the three edits are found again as first id + i, so each group needs
    // consecutive ids.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(props);
        ui::SetControlId(label, IDC_TECH_LABEL1 + i);
        auto* edit = new QLineEdit(props);
        ui::SetControlId(edit, IDC_TECH_PARAM1 + i);
        pl->addWidget(label, i, 0);
        pl->addWidget(edit, i, 1);
    }
    right->addWidget(props);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QString::fromUtf8("Добавить"), this);
    ui::SetControlId(add, IDC_TECH_ADD);
    auto* apply = new QPushButton(QString::fromUtf8("Применить"), this);
    ui::SetControlId(apply, IDC_TECH_APPLY);
    // Apply and Remove need a chosen indicator, so they start disabled and ChooseEntry turns them
    // on.
    apply->setEnabled(false);
    auto* remove = new QPushButton(QString::fromUtf8("Удалить"), this);
    ui::SetControlId(remove, IDC_TECH_REMOVE);
    remove->setEnabled(false);
    buttons->addWidget(add);
    buttons->addWidget(apply);
    buttons->addWidget(remove);
    right->addLayout(buttons);
    right->addStretch();
    layout->addLayout(right);

    // activated is emitted for the user's choice only, not for setCurrentIndex, so ChooseKind and
    // ChooseEntry don't set this off. Picking a kind shows its defaults for a new indicator, and
    // the buttons go off so that those values can't be applied to the entry still chosen.
    connect(kind, &QComboBox::activated, this, [this] {
        ShowKind(CurrentKind(), nullptr);
        SetButtons(false);
    });
    // Handles the user's selection; code that changes the row itself blocks the list's signals
    // first.
    connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
        if (list->currentRow() >= 0 && ChooseEntry(list->currentRow())) SetButtons(true);
    });
    connect(color, &QPushButton::clicked, this, [this] { OnColor(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
}

void CFormCfgTech::OnInitialUpdate()
{
    // Without a document chart_ is null: the list stays empty, the kinds can still be looked at,
    // and the add, apply and remove handlers return at once.
    chart_ = doc_ ? doc_->ChartModel() : nullptr;
    auto* kind = Control<QComboBox>(IDC_TECH_KIND);
    for (int type = kFirstIndicatorKind; type <= kLastIndicatorKind; ++type)
        kind->addItem(Q(IndicatorKindName(type)), type);
    // The control sorts its entries.
    kind->model()->sort(0);
    auto* list = Control<QListWidget>(IDC_TECH_LIST);
    bool any = false;
    if (chart_) {
        std::lock_guard lock(chart_->ChartLock());
        // Filling the list must not raise selection signals, which would run ChooseEntry halfway
        // through.
        const QSignalBlocker quiet(list);
        for (const auto& indicator : chart_->GetIndicators().GetIndicators()) {
            auto* item = new QListWidgetItem(Q(indicator->GetName()), list);
            // The row keeps the indicator's bare address, as the chart owns the object. A row must
            // therefore go when its indicator does, as RemoveChosen sees to.
            item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(indicator.get())));
            any = true;
        }
    }
    // Starts on the first indicator if there is one, otherwise on the simple moving average with
    // its default values.
    if (!any || !ChooseEntry(0)) ChooseKind(kSma);
}

// 0 stands for no choice and matches none of the kinds, which run from 101 to 109.
int CFormCfgTech::CurrentKind() const
{
    auto* kind = Control<QComboBox>(IDC_TECH_KIND);
    return kind->currentIndex() < 0 ? 0 : kind->currentData().toInt();
}

void CFormCfgTech::SetButtons(bool on)
{
    Control(IDC_TECH_APPLY)->setEnabled(on);
    Control(IDC_TECH_REMOVE)->setEnabled(on);
}

// Shows the fields of a kind, with the values of the given indicator or, for null, the kind's
// defaults with colour 0 and width 1. Overwrites color_, width_ and params_, so anything typed but
// not yet added or applied is lost.
void CFormCfgTech::ShowKind(int type, const CCustomIndicator* indicator)
{
    color_ = indicator ? indicator->GetColor() : 0;
    width_ = indicator ? indicator->GetWidth() : 1;
    static_cast<CColorButton*>(Control(IDC_TECH_COLOR))->SetColor(static_cast<std::uint32_t>(color_));
    const IndicatorKindLayout layout = KindLayout(type);
    params_ = indicator ? IndicatorParameters(*indicator) : layout.defaults;
    shown_ = layout.count;
    for (int i = 0; i < 3; ++i) {
        auto* edit = Control<QLineEdit>(IDC_TECH_PARAM1 + i);
        // The previous kind's validator is taken off before the length changes, so the old rule
        // isn't in force while the field is switched over.
        edit->setValidator(nullptr);
        // Seven characters fit the longest real text, such as "123.456": three digits, the
        // separator and three more. A whole number gets three.
        edit->setMaxLength(layout.real[i] ? 7 : 3);
        edit->setValidator(new QRegularExpressionValidator(layout.real[i] ? kRealText : kIntegerText, edit));
        Control<QLabel>(IDC_TECH_LABEL1 + i)->setText(Q(layout.labels[i]));
        Control(IDC_TECH_LABEL1 + i)->setVisible(i < shown_);
        edit->setVisible(i < shown_);
    }
    // Writes the members into the edits. It has to come after shown_ is set, because
    // DoDataExchange goes only that far.
    UpdateData(false);
}

// Used in both directions: UpdateData(false) fills the edits, UpdateData(true) reads them. Each
// range check directly follows its own field. Hidden slots aren't exchanged and keep what ShowKind
// gave them, so for a moving average slots 1 and 2 stay 0.
void CFormCfgTech::DoDataExchange(ui::DataExchange& dx)
{
    dx.Int(IDC_TECH_WIDTH, width_);
    dx.MinMax(IDC_TECH_WIDTH, width_, kMinIndicatorWidth, kMaxIndicatorWidth);
    for (int i = 0; i < shown_; ++i) {
        dx.Double(IDC_TECH_PARAM1 + i, params_[i]);
        dx.MinMax(IDC_TECH_PARAM1 + i, params_[i], 0.0, kMaxIndicatorParameter);
    }
}

// Puts the page into the state for a new indicator of this kind: defaults shown, nothing chosen,
// Apply and Remove off. A kind missing from the combo changes nothing.
void CFormCfgTech::ChooseKind(int type)
{
    auto* kind = Control<QComboBox>(IDC_TECH_KIND);
    // Looked up by data, because the combo is sorted by name and its positions don't follow the
    // type numbers.
    const int at = kind->findData(type);
    if (at < 0) return;
    kind->setCurrentIndex(at);
    chosen_ = nullptr;
    ShowKind(type, nullptr);
    SetButtons(false);
}

// Makes a row the edited indicator, keeping the list row, the combo, the fields and chosen_ in
// step. Returns false for a position outside the list, which is how an empty list leads
// OnInitialUpdate to fall back on a kind.
bool CFormCfgTech::ChooseEntry(int position)
{
    auto* list = Control<QListWidget>(IDC_TECH_LIST);
    if (position < 0 || position >= list->count()) return false;
    {
        // Without the blocker, setting the row would raise the selection signal, whose handler
        // calls this method again.
        const QSignalBlocker quiet(list);
        list->setCurrentRow(position);
    }
    auto* indicator = reinterpret_cast<CCustomIndicator*>(list->item(position)->data(Qt::UserRole).value<quintptr>());
    auto* kind = Control<QComboBox>(IDC_TECH_KIND);
    const int at = kind->findData(indicator->GetType());
    if (at >= 0) kind->setCurrentIndex(at);
    ShowKind(indicator->GetType(), indicator);
    chosen_ = indicator;
    SetButtons(true);
    return true;
}

// Changes only color_ and the button; an indicator gets the colour on Add or Apply. A cancelled
// dialog returns no value and leaves the old colour.
void CFormCfgTech::OnColor()
{
    if (std::optional<ui::ColorRef> picked = colors_.Choose(static_cast<ui::ColorRef>(color_), this)) {
        color_ = static_cast<int>(*picked);
        static_cast<CColorButton*>(Control(IDC_TECH_COLOR))->SetColor(*picked);
    }
}

void CFormCfgTech::OnAdd()
{
    // The fields are read and checked before the chart lock is taken, and a value out of range
    // stops the whole action.
    if (!chart_ || !UpdateData(true)) return;
    std::unique_lock lock(chart_->ChartLock());
    // Has to be made before an old pane indicator is removed: ChooseEntry and RemoveChosen load
    // other values into params_, color_ and width_ and can change the chosen kind.
    std::unique_ptr<CCustomIndicator> indicator = MakeIndicator(CurrentKind(), params_, color_, width_);
    if (!indicator) return;
    CIndicatorList& list = chart_->GetIndicators();
    // The chart keeps one indicator with a pane of its own, so adding a second means replacing the
    // first, after asking the user.
    if (indicator->IsOwnPane())
        if (CCustomIndicator* pane = list.GetPaneIndicator()) {
            // The question waits for the user without the chart lock.
            const std::string name = pane->GetName();
            lock.unlock();
            const int answer = boxes_.Show(W("Данный индикатор заменит '") + name + W("'. Продолжить?"), {},
                                           ui::MbIcon::Question, ui::MbButtons::YesNo);
            // On a refusal the new indicator is destroyed with its unique_ptr and the chart is
            // left as it was.
            if (answer != ui::IDYES) return;
            // While the question was open the lock was free, so the old pointer may be out of
            // date. The loop asks the list for the current pane indicator and looks for the row
            // that holds it.
            lock.lock();
            auto* entries = Control<QListWidget>(IDC_TECH_LIST);
            for (int i = 0; i < entries->count(); ++i)
                if (reinterpret_cast<CCustomIndicator*>(entries->item(i)->data(Qt::UserRole).value<quintptr>()) ==
                    list.GetPaneIndicator()) {
                    // RemoveChosen works on the chosen entry and the current row, so the old
                    // indicator has to be chosen first.
                    ChooseEntry(i);
                    RemoveChosen();
                    break;
                }
        }
    // The list takes over ownership. The returned pointer is what the new row stores, since the
    // unique_ptr is empty after the move.
    CCustomIndicator* added = list.Add(std::move(indicator));
    auto* entries = Control<QListWidget>(IDC_TECH_LIST);
    auto* item = new QListWidgetItem(Q(added->GetName()));
    item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(added)));
    {
        const QSignalBlocker quiet(entries);
        entries->addItem(item);
    }
    // The new row is the last one. Choosing it before Refresh sets chosen_ to the new indicator,
    // which is the one Refresh recalculates.
    ChooseEntry(entries->count() - 1);
    Refresh();
}

// Writes the fields into the existing object, so its row and its place in the chart's list stay
// the same.
void CFormCfgTech::OnApply()
{
    if (!chart_ || !UpdateData(true) || !chosen_) return;
    std::lock_guard lock(chart_->ChartLock());
    ApplyIndicatorParameters(*chosen_, params_, color_, width_);
    // Refresh locks the chart again while this method still holds it, as it also does under OnAdd
    // and OnRemove. All three depend on the lock being recursive.
    Refresh();
}

// Removes the chosen indicator from the page and then from the chart. The caller holds the chart
// lock and calls Refresh afterwards, or later in the same action. The list's current row must be
// the row of chosen_, which ChooseEntry ensures.
void CFormCfgTech::RemoveChosen()
{
    if (!chosen_) return;
    // Read first, because the indicator may not be used once it has left the chart.
    const int type = chosen_->GetType();
    auto* entries = Control<QListWidget>(IDC_TECH_LIST);
    {
        const QSignalBlocker quiet(entries);
        const int row = entries->currentRow();
        ui::ForgetRowsLeaving(*entries, row, row);
        // takeItem gives the item to the caller, so it must be deleted here. The row goes before
        // the indicator, so no row is left with an address that no longer holds.
        delete entries->takeItem(row);
    }
    chart_->RemoveIndicator(chosen_);
    // Cleared here as well as in ChooseKind, which returns early if it can't find the type.
    chosen_ = nullptr;
    // Leaves the page on the removed indicator's kind with default values, ready to add another.
    ChooseKind(type);
}

void CFormCfgTech::OnRemove()
{
    if (!chart_ || !chosen_) return;
    std::lock_guard lock(chart_->ChartLock());
    RemoveChosen();
    Refresh();
}

// Brings the chart in line after a change: first the chosen indicator's values, then the lower
// area, the plots and the layout, and the redraw last. After a removal chosen_ is null and nothing
// is recalculated. Needs chart_ and doc_, which the callers ensure by testing chart_.
void CFormCfgTech::Refresh()
{
    std::lock_guard lock(chart_->ChartLock());
    if (chosen_) chart_->RecalcIndicator(chosen_);
    charts::ChartPanes& panes = doc_->ChartPanes();
    charts::ChartViewOptions& view = chart_->view;
    const bool ownPane = chart_->GetIndicators().GetPaneIndicator() != nullptr;
    bool content = false;
    // An indicator with its own pane always gives the lower area content. Without one, the upper
    // area's drawMask decides whether it still has any.
    if (ownPane) {
        panes.upper.drawMask = 255;
        charts::SyncLowerArea(panes, 4, view.autoPrice, view.autoVol);
        content = true;
    } else {
        charts::SyncLowerArea(panes, 2, view.autoPrice, view.autoVol);
        content = panes.upper.drawMask != 255;
    }
    doc_->RecalcPlots();
    // The layout changes only when the lower area gains or loses its content. Adding the first
    // own-pane indicator while splitMode is 0 sets it to 1 and splitPos to 0.6. Replacing that
    // indicator later leaves both alone, so the position of the split is kept.
    if (content != (view.splitMode != 0)) {
        view.splitMode = content ? 1 : 0;
        panes.lower.axeVisible[3] = false;
        view.splitPos = ownPane ? 0.6 : 1.0;
        doc_->RecalcViewLayout();
    }
    // Comes after the plots and the layout are settled, so that what is drawn matches the new
    // state.
    chart_->NotifyViews(0, 0);
    doc_->RedrawAreas();
}

}  // namespace kestra::settings
