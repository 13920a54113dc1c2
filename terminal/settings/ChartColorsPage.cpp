/*
 * Turns clicks on the colour and font buttons into changes of a live chart. A fixed table ties
 * each button to a colour slot, and the presenter uses it both to fill the buttons and to find
 * what a click edits. Edits go straight into the upper pane, and one shared step then spreads them
 * over the panes and redraws. The chart therefore already holds every choice when OK is pressed,
 * and only Cancel needs a saved copy, which Load must have taken first. The widget builds the
 * controls, passes clicks on by control id and runs the dialogs.
 */
#include "terminal/settings/ChartColorsPage.h"

#include "platform/ui/Services.h"
#include "terminal/charts/ChartSettings.h"
#include "terminal/settings/ColorButton.h"
#include "terminal/settings/ConfigTree.h"
#include "terminal/settings/TableColorsPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestra::settings {

namespace {

using AxeColors = std::array<charts::Colorref, charts::CRAxe::kColorCount>;

// Turns the axis's plain array into a std::array, which can be stored, assigned and passed by
// value. Both lengths are kColorCount by type, so the copy fills the result exactly.
AxeColors CopyOf(const charts::Colorref (&colors)[charts::CRAxe::kColorCount])
{
    AxeColors out{};
    std::copy(std::begin(colors), std::end(colors), out.begin());
    return out;
}

// Linear search by control id. The pointer leads into the static table, so it stays valid; an id
// outside the table, such as IDC_CHCOLORS_OK, gives null.
const ChartColorSlot* SlotOf(int button)
{
    for (const ChartColorSlot& slot : ChartColorSlots())
        if (slot.button == button) return &slot;
    return nullptr;
}

}  // namespace

// The index counts within one of two arrays, so `axis` must be read with it: IDC_CHCOLORS_VOLUME
// and IDC_CHCOLORS_AXE_BACK both have index 1, the first in the area colours, the second in the
// axis colours.
const std::vector<ChartColorSlot>& ChartColorSlots()
{
    // Area colour 9 has no button.
    static const std::vector<ChartColorSlot> kSlots{
        {IDC_CHCOLORS_BACK, 4, false},       {IDC_CHCOLORS_BKGR_TEXT, 5, false},   {IDC_CHCOLORS_PRICE, 0, false},
        {IDC_CHCOLORS_VOLUME, 1, false},     {IDC_CHCOLORS_BID, 10, false},        {IDC_CHCOLORS_OFFER, 11, false},
        {IDC_CHCOLORS_UP, 2, false},         {IDC_CHCOLORS_DOWN, 3, false},        {IDC_CHCOLORS_LEVELS, 6, false},
        {IDC_CHCOLORS_TIME_MARKS, 7, false}, {IDC_CHCOLORS_OTHER_LINES, 8, false}, {IDC_CHCOLORS_AXE_BACK, 1, true},
        {IDC_CHCOLORS_AXE_ACTIVE, 2, true},  {IDC_CHCOLORS_AXE_TEXT, 0, true},     {IDC_CHCOLORS_LAST_TEXT, 3, true},
        {IDC_CHCOLORS_LAST_BACK, 5, true},   {IDC_CHCOLORS_AXE_LEVELS, 6, true},   {IDC_CHCOLORS_SCROLLER, 4, true},
    };
    return kSlots;
}

// ---- presenter

void ChartColorsPresenter::Load()
{
    // Without a chart the buttons and the Cancel copy are left untouched; OnCancel makes the same
    // test before it uses that copy.
    if (!doc_.HasChart()) return;
    charts::ChartPaneState& up = doc_.Panes().upper;
    cancelChart_ = up.colors;
    cancelAxe_ = CopyOf(up.PriceAxe().colors);
    for (const ChartColorSlot& slot : ChartColorSlots())
        view_.SetColor(slot.button, slot.axis ? up.PriceAxe().colors[slot.index] : up.colors.colors[slot.index]);
}

// Static and given its document, because OnMenu runs it on other chart windows too. `colors` may
// refer into the very panes being written: OnColorButton passes the upper pane's own colours.
void ChartColorsPresenter::ApplyToChart(IChartColorsDocument& doc, const charts::SChartColors& colors,
                                        const AxeColors& axe)
{
    charts::ChartPanes& panes = doc.Panes();
    charts::SetChartColors(panes, colors);
    // SetAxeColors is handed a plain array, so the std::array is unpacked again.
    charts::Colorref copy[charts::CRAxe::kColorCount];
    std::copy(axe.begin(), axe.end(), copy);
    charts::SetAxeColors(panes, copy);
    // The area colours lie in the cached backgrounds: those are drawn again too.
    doc.Redraw(true);
}

void ChartColorsPresenter::OnColorButton(int button)
{
    const ChartColorSlot* slot = SlotOf(button);
    if (!slot || !doc_.HasChart()) return;
    charts::ChartPaneState& up = doc_.Panes().upper;
    // A reference into the upper pane, not a copy: the assignment below already changes the chart,
    // and ApplyToChart then carries it further.
    charts::Colorref& color = slot->axis ? up.PriceAxe().colors[slot->index] : up.colors.colors[slot->index];
    // Cancelled: the colour stays as it was.
    color = view_.PickColor(color).value_or(color);
    view_.SetColor(button, color);
    ApplyToChart(doc_, up.colors, CopyOf(up.PriceAxe().colors));
}

void ChartColorsPresenter::OnOk()
{
    // A dismissed menu returns 0 and nothing happens, so the settings window stays open.
    if (const unsigned command = view_.ShowOkMenu()) OnMenu(command);
}

void ChartColorsPresenter::OnMenu(unsigned command)
{
    switch (command) {
    // Nothing is written here, since each edit reached the chart when it was made.
    case ID_SETTINGS_APPLY_CLOSE: doc_.CloseSettings(); break;
    case ID_SETTINGS_APPLY_ALL: {
        if (!doc_.HasChart()) break;
        // The three values are copied out before the loop, because AllCharts includes this window
        // and the loop writes to its panes as well.
        const charts::SChartColors colors = doc_.Panes().upper.colors;
        const AxeColors axe = CopyOf(doc_.Panes().upper.PriceAxe().colors);
        const SLogFont font = charts::GetAxeFont(doc_.Panes());
        // Every chart window is of one kind.
        for (const std::unique_ptr<IChartColorsDocument>& chart : doc_.AllCharts()) {
            if (!chart->HasChart()) continue;
            // The font goes in before the colours, so that the redraw at the end of ApplyToChart
            // shows both.
            charts::SetAxeFont(chart->Panes(), font);
            ApplyToChart(*chart, colors, axe);
        }
        break;
    }
    case ID_SETTINGS_APPLY_NEW: doc_.SaveAsTemplate(); break;
    default: break;
    }
}

void ChartColorsPresenter::OnCancel()
{
    // Once the chart is gone there is nothing to restore, but the settings window must still
    // close.
    if (doc_.HasChart()) ApplyToChart(doc_, cancelChart_, cancelAxe_);
    doc_.CloseSettings();
}

void ChartColorsPresenter::OnFont()
{
    if (!doc_.HasChart()) return;
    // Not part of the Cancel copy: a chosen font stays.
    const std::optional<SLogFont> font = view_.PickFont(charts::GetAxeFont(doc_.Panes()));
    // A cancelled dialog leaves the font alone and saves a redraw.
    if (!font) return;
    charts::SetAxeFont(doc_.Panes(), *font);
    doc_.Redraw(true);
}

void ChartColorsPresenter::OnReset()
{
    if (!doc_.HasChart()) return;
    charts::SChartColors defaults;
    defaults.SetDefaults();
    // The default axis colours are those of a freshly constructed CRAxe. CopyOf takes them by
    // value before that temporary dies at the end of the statement.
    ApplyToChart(doc_, defaults, CopyOf(charts::CRAxe().colors));
    // Reads the defaults back from the chart, so the buttons show them. It also takes the Cancel
    // copy anew, so a later Cancel returns to these defaults.
    Load();
}

// ---- page widget

CFormCfgChColors::CFormCfgChColors(std::unique_ptr<IChartColorsDocument> doc, ui::ColorDialogService& colors,
                                   ui::FontDialogService& fonts, QWidget* parent)
    : SettingsPage(page::kChartColors, parent), doc_(std::move(doc)), colors_(colors), fonts_(fonts),
      presenter_(*doc_, *this)
{
    // presenter_ is bound to *doc_ and *this in the initialiser list, so doc_ must stay declared
    // before presenter_ in the class.
    auto* layout = new QVBoxLayout(this);
    // A label takes `column` and its button the next one, which is why the calls below use columns
    // 0 and 2. The id set here is how SetColor and ButtonColor find the button later.
    const auto addButton = [this](QGridLayout* grid, int row, int column, int id, const char* label) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, column);
        auto* b = new CColorButton(this);
        ui::SetControlId(b, id);
        grid->addWidget(b, row, column + 1);
        connect(b, &QPushButton::clicked, this, [this, id] { presenter_.OnColorButton(id); });
    };
    auto* chart = new QGroupBox(QString::fromUtf8("График"), this);
    auto* cg = new QGridLayout(chart);
    addButton(cg, 0, 0, IDC_CHCOLORS_BACK, "&Цвет фона:");
    addButton(cg, 1, 0, IDC_CHCOLORS_BKGR_TEXT, "&Фоновый текст:");
    addButton(cg, 2, 0, IDC_CHCOLORS_PRICE, "Цена:");
    addButton(cg, 3, 0, IDC_CHCOLORS_VOLUME, "Объем:");
    addButton(cg, 4, 0, IDC_CHCOLORS_BID, "Спрос:");
    addButton(cg, 5, 0, IDC_CHCOLORS_OFFER, "Предложение:");
    addButton(cg, 0, 2, IDC_CHCOLORS_UP, "&На увеличение:");
    addButton(cg, 1, 2, IDC_CHCOLORS_DOWN, "&На уменьшение:");
    addButton(cg, 2, 2, IDC_CHCOLORS_LEVELS, "Уровни цены");
    addButton(cg, 3, 2, IDC_CHCOLORS_TIME_MARKS, "Отметки времени");
    addButton(cg, 4, 2, IDC_CHCOLORS_OTHER_LINES, "Другие линии");
    layout->addWidget(chart);
    auto* axes = new QGroupBox(QString::fromUtf8("Оси"), this);
    auto* ag = new QGridLayout(axes);
    addButton(ag, 0, 0, IDC_CHCOLORS_AXE_BACK, "Фон (неактив):");
    addButton(ag, 1, 0, IDC_CHCOLORS_AXE_ACTIVE, "Фон (актив):");
    addButton(ag, 2, 0, IDC_CHCOLORS_AXE_TEXT, "Текст:");
    addButton(ag, 3, 0, IDC_CHCOLORS_SCROLLER, "Скроллер:");
    addButton(ag, 0, 2, IDC_CHCOLORS_LAST_TEXT, "Текст цены посл. сделки:");
    addButton(ag, 1, 2, IDC_CHCOLORS_LAST_BACK, "Фон цены посл. сделки:");
    addButton(ag, 2, 2, IDC_CHCOLORS_AXE_LEVELS, "Уровни цены:");
    auto* font = new QPushButton(QString::fromUtf8("&Шрифт..."), this);
    ui::SetControlId(font, IDC_CHCOLORS_FONT);
    ag->addWidget(font, 3, 2, 1, 2);
    connect(font, &QPushButton::clicked, this, [this] { presenter_.OnFont(); });
    layout->addWidget(axes);

    auto* buttons = new QHBoxLayout;
    // Takes a pointer to a presenter method, so the three command buttons share one piece of
    // wiring.
    const auto addCommand = [this, buttons](int id, const char* text, void (ChartColorsPresenter::*handler)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        ui::SetControlId(b, id);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, handler] { (presenter_.*handler)(); });
    };
    addCommand(IDC_CHCOLORS_OK, "OK", &ChartColorsPresenter::OnOk);
    addCommand(IDC_CHCOLORS_CANCEL, "Отмена", &ChartColorsPresenter::OnCancel);
    addCommand(IDC_CHCOLORS_RESET, "Сброс настроек", &ChartColorsPresenter::OnReset);
    layout->addLayout(buttons);
    layout->addStretch();
}

// An id without a colour button gives 0, which is also what a button holding colour 0 gives, so 0
// does not prove an error.
charts::Colorref CFormCfgChColors::ButtonColor(int button) const
{
    auto* b = dynamic_cast<CColorButton*>(Control(button));
    return b ? b->Color() : 0;
}

void CFormCfgChColors::SetColor(int button, charts::Colorref color)
{
    if (auto* b = dynamic_cast<CColorButton*>(Control(button))) b->SetColor(color);
}

std::optional<charts::Colorref> CFormCfgChColors::PickColor(charts::Colorref current)
{
    return colors_.Choose(static_cast<ui::ColorRef>(current), this);
}

// Control's result is dereferenced unchecked: the constructor has given the OK button this id.
unsigned CFormCfgChColors::ShowOkMenu() { return TrackSettingsOkMenu(*Control(IDC_CHCOLORS_OK)); }

std::optional<SLogFont> CFormCfgChColors::PickFont(const SLogFont& current)
{
    return PickSettingsFont(fonts_, current, this);
}

}  // namespace kestra::settings
