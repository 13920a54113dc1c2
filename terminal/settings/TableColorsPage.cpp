/*
 * Edits a table window's colours and font in place. Each click on the page goes to the presenter,
 * which changes the document's own colour array or the terminal-wide quote colours in the
 * configuration and then has the windows redraw, so nothing is left pending for OK to write. The
 * page is also the presenter's view: it finds its controls by id and opens the dialogs. Load must
 * run before the handlers, since it fills the controls and takes the copy that Cancel puts back.
 */
#include "terminal/settings/TableColorsPage.h"

#include "platform/Cp1251.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Services.h"
#include "terminal/core/Config.h"
#include "terminal/core/MainSettings.h"
#include "terminal/settings/ColorButton.h"
#include "terminal/settings/ConfigTree.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace kestra::settings {

namespace {

// The table colours by their index in TableColors ("crText" .. "crBkgrPosUp").
enum : std::size_t {
    // These values are positions in the stored colour array, so renumbering one would make the
    // page edit a different colour.
    kText = 0,
    kBack = 1,
    kHeaderText = 2,
    kHeaderBack = 3,
    kGrid = 4,
    kBack2 = 5,
    kUpdated = 6,
    kCurrent = 7,
    kNegBack = 8,
    kNegText = 9,
    kPriceDown = 10,
    kPriceUp = 11
};

// Ties a button that always has a colour to its place in TableColors.
struct ColorButton {
    int button;
    std::size_t index;
};
constexpr ColorButton kPlainButtons[] = {
    {IDC_COLORS_TEXT, kText},
    {IDC_COLORS_BACK, kBack},
    {IDC_COLORS_BACK2, kBack2},
    {IDC_COLORS_HEADER_TEXT, kHeaderText},
    {IDC_COLORS_HEADER_BACK, kHeaderBack},
    {IDC_COLORS_GRID, kGrid},
};

// A colour that can be switched off. The box tells whether it is used, the button shows it, and an
// unticked box is stored as kColorNotUsed in the colour's own slot, with no separate flag.
struct OptionalColor {
    int box;
    int button;
    std::size_t index;
};
constexpr OptionalColor kOptionalColors[] = {
    {IDC_COLORS_UPDATED_ON, IDC_COLORS_UPDATED, kUpdated},
    {IDC_COLORS_CURRENT_ON, IDC_COLORS_CURRENT, kCurrent},
    {IDC_COLORS_PRICE_UP_ON, IDC_COLORS_PRICE_UP, kPriceUp},
    {IDC_COLORS_PRICE_DOWN_ON, IDC_COLORS_PRICE_DOWN, kPriceDown},
    {IDC_COLORS_NEG_TEXT_ON, IDC_COLORS_NEG_TEXT, kNegText},
    {IDC_COLORS_NEG_BACK_ON, IDC_COLORS_NEG_BACK, kNegBack},
};

// Returns an entry of the static table, so the pointer stays valid; null means the id is not one
// of the plain buttons, and OnColorButton then tries the optional ones.
const ColorButton* PlainButton(int button)
{
    for (const ColorButton& b : kPlainButtons)
        if (b.button == button) return &b;
    return nullptr;
}

const OptionalColor* OptionalByButton(int button)
{
    for (const OptionalColor& o : kOptionalColors)
        if (o.button == button) return &o;
    return nullptr;
}

const OptionalColor* OptionalByBox(int box)
{
    for (const OptionalColor& o : kOptionalColors)
        if (o.box == box) return &o;
    return nullptr;
}

constexpr std::int32_t kBlack = 0;

}  // namespace

// The three channels are taken from the low, middle and high byte and lowered separately, so none
// borrows from another. A channel of 32 or less stays as it is, which avoids wrapping below zero:
// 0x0080FF20 gives 0x0060DF20, its low byte 0x20 being unchanged. Bits above the third byte are
// dropped.
std::int32_t DarkShade(std::int32_t color)
{
    const auto darker = [](std::uint32_t c) { return c > 32 ? c - 32 : c; };
    const auto value = static_cast<std::uint32_t>(color);
    const std::uint32_t r = darker(value & 0xFF), g = darker((value >> 8) & 0xFF), b = darker((value >> 16) & 0xFF);
    return static_cast<std::int32_t>(r | (g << 8) | (b << 16));
}

// Values are copied as they are, kColorNotUsed included, so an updated-row or current-row colour
// switched off in the source is switched off in the target too.
void CopyKindColors(const TableColors& from, TableColors& to)
{
    for (std::size_t i : {kBack, kHeaderBack, kHeaderText, kGrid, kBack2, kText, kUpdated, kCurrent})
        to[i] = from[i];
}

// A securities table matches by its whole name in any case, or by "~SECURITIES" anywhere in the
// name, and that second test is case-sensitive.
bool ShowsColorGroup(ColorGroup group, const std::string& tableName)
{
    switch (group) {
    case ColorGroup::Securities:
        return cp1251::EqualNoCase(tableName, "SECURITIES") || tableName.find("~SECURITIES") != std::string::npos;
    case ColorGroup::Positions: return cp1251::EqualNoCase(tableName, "MEMBERSPOSITIONS");
    case ColorGroup::Quotes: return IsBidTable(tableName);
    }
    return false;
}

// ---- presenter

TableColorsPresenter::TableColorsPresenter(ITableColorsDocument& doc, CConfig& config, ITableColorsView& view)
    : doc_(doc), config_(config), view_(view)
{
}

// Fills the page from the document and the configuration and takes the Cancel copy at the same
// moment. OnReset ends with a call to this, so after a reset Cancel goes back to the reset
// colours, not to those from before it.
void TableColorsPresenter::Load()
{
    const TableColors& colors = doc_.Colors();
    const SQuoteColors quotes = config_.ReadMain(&SMainSettings::quoteColors);
    // A copy by value: colors refers to the live array that the handlers go on changing.
    cancelColors_ = colors;
    cancelScheme_ = quotes.scheme;
    cancelBuy_ = quotes.buy;
    cancelSell_ = quotes.sell;
    for (const ColorButton& b : kPlainButtons)
        view_.SetColor(b.button, colors[b.index]);
    for (const OptionalColor& o : kOptionalColors) {
        view_.SetColor(o.button, colors[o.index]);
        view_.SetCheck(o.box, colors[o.index] != kColorNotUsed);
        view_.EnableButton(o.button, true);
    }
    view_.SetColor(IDC_COLORS_QUOTE_BUY, quotes.buy);
    view_.SetColor(IDC_COLORS_QUOTE_SELL, quotes.sell);
    view_.SetCheck(IDC_COLORS_QUOTES_ON, quotes.scheme != 0);
    const std::string name = doc_.TableName();
    for (ColorGroup g : {ColorGroup::Securities, ColorGroup::Positions, ColorGroup::Quotes})
        view_.ShowGroup(g, ShowsColorGroup(g, name));
}

// Serves both plain and optional colour buttons; an id found in neither table is ignored. The
// colour is written straight into the document's array, which is why ApplyColors follows at once.
void TableColorsPresenter::OnColorButton(int button)
{
    std::size_t index = 0;
    if (const ColorButton* b = PlainButton(button))
        index = b->index;
    else if (const OptionalColor* o = OptionalByButton(button))
        index = o->index;
    else
        return;
    TableColors& colors = doc_.Colors();
    // Cancelled: the colour stays as it was.
    colors[index] = view_.PickColor(colors[index]).value_or(colors[index]);
    view_.SetColor(button, colors[index]);
    doc_.ApplyColors();
}

// Unticking overwrites the slot with kColorNotUsed, so the earlier colour is lost and ticking
// again starts from black. If the dialog is then cancelled, the box stays ticked and the colour is
// black.
void TableColorsPresenter::OnOptionalBox(int box)
{
    const OptionalColor* o = OptionalByBox(box);
    if (!o) return;
    const bool on = view_.Check(box);
    view_.EnableButton(o->button, on);
    TableColors& colors = doc_.Colors();
    colors[o->index] = on ? kBlack : kColorNotUsed;
    if (on) colors[o->index] = view_.PickColor(kBlack).value_or(kBlack);
    view_.SetColor(o->button, colors[o->index]);
    doc_.ApplyColors();
}

// Quote colours belong to the whole terminal, not to one window, so every grid is repainted after
// the write.
void TableColorsPresenter::SetQuoteColors(const SQuoteColors& colors)
{
    config_.WriteMain(&SMainSettings::quoteColors, colors);
    doc_.RefreshAllGrids();
}

// Flips the stored scheme instead of reading the box; the two agree because Load ticks the box for
// a nonzero scheme. Any nonzero value becomes 0, and 0 becomes 1.
void TableColorsPresenter::OnQuotesBox()
{
    SQuoteColors quotes = config_.ReadMain(&SMainSettings::quoteColors);
    quotes.scheme = quotes.scheme != 0 ? 0 : 1;
    SetQuoteColors(quotes);
}

// Any id other than the buy button's is handled as sell.
void TableColorsPresenter::OnQuoteButton(int button)
{
    SQuoteColors quotes = config_.ReadMain(&SMainSettings::quoteColors);
    // Both references point into the local copy, so changing them changes what SetQuoteColors
    // writes below.
    std::int32_t& base = button == IDC_COLORS_QUOTE_BUY ? quotes.buy : quotes.sell;
    std::int32_t& dark = button == IDC_COLORS_QUOTE_BUY ? quotes.buyDark : quotes.sellDark;
    base = view_.PickColor(base).value_or(base);
    // The dark shade is derived from the base and must be renewed with it: a base of 0x00C000
    // gives 0x00A000.
    dark = DarkShade(base);
    view_.SetColor(button, base);
    SetQuoteColors(quotes);
}

// OK itself applies nothing, as the changes are already in the window. A dismissed menu returns 0
// and the page stays as it is.
void TableColorsPresenter::OnOk()
{
    if (const unsigned command = view_.ShowOkMenu()) OnMenu(command);
}

// Only the first command asks for the settings window to be closed.
void TableColorsPresenter::OnMenu(unsigned command)
{
    switch (command) {
    case ID_SETTINGS_APPLY_CLOSE: doc_.CloseSettings(); break;
    case ID_SETTINGS_APPLY_ALL: {
        const std::string kind = doc_.Kind();
        // Only windows with the same template name are touched. Their colours are changed outside
        // this page's Cancel copy, so a later Cancel does not undo them. Quote colours need no
        // copying, being shared already.
        for (const std::unique_ptr<ITableColorsDocument>& other : doc_.Others()) {
            if (other->Kind() != kind) continue;
            CopyKindColors(doc_.Colors(), other->Colors());
            other->ApplyColors();
            other->SetFont(doc_.Font());
        }
        break;
    }
    case ID_SETTINGS_APPLY_NEW: doc_.SaveAsTemplate(); break;
    default: break;
    }
}

// The quote colours are read afresh so that only the fields the page edits are put back. The dark
// shades are not in the Cancel copy and are worked out again from the restored bases. Closing
// comes last, after everything has been restored and redrawn.
void TableColorsPresenter::OnCancel()
{
    doc_.Colors() = cancelColors_;
    SQuoteColors quotes = config_.ReadMain(&SMainSettings::quoteColors);
    quotes.scheme = cancelScheme_;
    quotes.buy = cancelBuy_;
    quotes.buyDark = DarkShade(cancelBuy_);
    quotes.sell = cancelSell_;
    quotes.sellDark = DarkShade(cancelSell_);
    doc_.ApplyColors();
    SetQuoteColors(quotes);
    doc_.CloseSettings();
}

void TableColorsPresenter::OnFont()
{
    // Not part of the Cancel copy: a chosen font stays.
    if (const std::optional<SLogFont> font = view_.PickFont(doc_.Font())) doc_.SetFont(*font);
}

// The shared quote colours are reset only from a table that shows their group; resetting another
// table leaves them alone. The closing Load brings buttons and boxes in line with the new values.
void TableColorsPresenter::OnReset()
{
    config_.SetDefaultTableColors(doc_.Colors());
    doc_.ApplyColors();
    if (ShowsColorGroup(ColorGroup::Quotes, doc_.TableName())) {
        config_.LoadQuoteColors(true);
        doc_.RefreshAllGrids();
    }
    Load();
}

// ---- page widget

CFormCfgTblColors::CFormCfgTblColors(std::unique_ptr<ITableColorsDocument> doc, CConfig& config,
                                     ui::ColorDialogService& colors, ui::FontDialogService& fonts, QWidget* parent)
    : SettingsPage(page::kTableColors, parent), doc_(std::move(doc)), colors_(colors), fonts_(fonts),
      presenter_(*doc_, config, *this)
{
    auto* layout = new QGridLayout(this);
    // The id set here is what SetColor and the other view methods later look the control up by.
    // The click handler captures it by value, as this lambda is gone by the time of a click.
    const auto addButton = [this](QGridLayout* grid, int row, int id, const char* label) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        auto* b = new CColorButton(this);
        ui::SetControlId(b, id);
        grid->addWidget(b, row, 1);
        connect(b, &QPushButton::clicked, this, [this, id] { presenter_.OnColorButton(id); });
    };
    auto* plain = new QGridLayout;
    addButton(plain, 0, IDC_COLORS_TEXT, "&Текст:");
    addButton(plain, 1, IDC_COLORS_BACK, "&Фон:");
    addButton(plain, 2, IDC_COLORS_BACK2, "Фон &2:");
    addButton(plain, 3, IDC_COLORS_HEADER_TEXT, "Текст &заголовка:");
    addButton(plain, 4, IDC_COLORS_HEADER_BACK, "Фон за&головка:");
    addButton(plain, 5, IDC_COLORS_GRID, "Сетк&а:");
    layout->addLayout(plain, 0, 0);

    const auto addOptional = [this](QGridLayout* grid, int row, int box, int button, const char* label) {
        auto* check = new QCheckBox(QString::fromUtf8(label), this);
        ui::SetControlId(check, box);
        auto* b = new CColorButton(this);
        ui::SetControlId(b, button);
        grid->addWidget(check, row, 0);
        grid->addWidget(b, row, 1);
        // Qt emits clicked for the user's action but not for setChecked, so Load can set the boxes
        // without running OnOptionalBox, which would open the colour dialog.
        connect(check, &QCheckBox::clicked, this, [this, box] { presenter_.OnOptionalBox(box); });
        connect(b, &QPushButton::clicked, this, [this, button] { presenter_.OnColorButton(button); });
    };
    auto* optional = new QGridLayout;
    addOptional(optional, 0, IDC_COLORS_UPDATED_ON, IDC_COLORS_UPDATED, "Текст обновленных строк данных");
    addOptional(optional, 1, IDC_COLORS_CURRENT_ON, IDC_COLORS_CURRENT, "Текущий ряд");
    layout->addLayout(optional, 1, 0);
    auto* securities = new QGroupBox(QString::fromUtf8("Финансовые инструменты"), this);
    // ShowGroup finds the box by this object name, so the two must be changed together.
    securities->setObjectName("securities");
    auto* sl = new QGridLayout(securities);
    // Adding the controls to the group's layout makes them children of the group box, so they are
    // hidden along with it.
    addOptional(sl, 0, IDC_COLORS_PRICE_UP_ON, IDC_COLORS_PRICE_UP, "Посл. цена увелич.");
    addOptional(sl, 1, IDC_COLORS_PRICE_DOWN_ON, IDC_COLORS_PRICE_DOWN, "Посл. цена уменьш.");
    layout->addWidget(securities, 0, 1);
    auto* positions = new QGroupBox(QString::fromUtf8("Позиции"), this);
    positions->setObjectName("positions");
    auto* pl = new QGridLayout(positions);
    addOptional(pl, 0, IDC_COLORS_NEG_TEXT_ON, IDC_COLORS_NEG_TEXT, "Текст отриц. поз.");
    addOptional(pl, 1, IDC_COLORS_NEG_BACK_ON, IDC_COLORS_NEG_BACK, "Фон отриц. поз.");
    layout->addWidget(positions, 1, 1);
    auto* quotes = new QGroupBox(QString::fromUtf8("Котировки"), this);
    quotes->setObjectName("quotes");
    auto* ql = new QGridLayout(quotes);
    auto* quotesOn = new QCheckBox(QString::fromUtf8("Раскрашивать котировки"), quotes);
    ui::SetControlId(quotesOn, IDC_COLORS_QUOTES_ON);
    ql->addWidget(quotesOn, 0, 0, 1, 2);
    // With toggled in place of clicked, Load's own SetCheck could flip the stored scheme.
    connect(quotesOn, &QCheckBox::clicked, this, [this] { presenter_.OnQuotesBox(); });
    for (const auto& [id, label, row] : {std::tuple{IDC_COLORS_QUOTE_BUY, "Котировки на покупку", 1},
                                         std::tuple{IDC_COLORS_QUOTE_SELL, "Котировки на продажу", 2}}) {
        ql->addWidget(new QLabel(QString::fromUtf8(label), quotes), row, 0);
        auto* b = new CColorButton(quotes);
        ui::SetControlId(b, id);
        ql->addWidget(b, row, 1);
        // The init-capture makes an ordinary copy of id, because C++17 does not let a lambda
        // capture a structured binding by name.
        connect(b, &QPushButton::clicked, this, [this, id = id] { presenter_.OnQuoteButton(id); });
    }
    layout->addWidget(quotes, 2, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    const auto addCommand = [this, buttons](int id, const char* text, void (TableColorsPresenter::*handler)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        ui::SetControlId(b, id);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, handler] { (presenter_.*handler)(); });
    };
    addCommand(IDC_COLORS_FONT, "&Шрифт...", &TableColorsPresenter::OnFont);
    addCommand(IDC_COLORS_OK, "OK", &TableColorsPresenter::OnOk);
    addCommand(IDC_COLORS_CANCEL, "Отмена", &TableColorsPresenter::OnCancel);
    addCommand(IDC_COLORS_RESET, "Сброс настроек", &TableColorsPresenter::OnReset);
    layout->addLayout(buttons, 3, 0, 1, 2);
}

// Returns 0 when the id has no colour button, which cannot be told from a button showing black.
std::int32_t CFormCfgTblColors::ButtonColor(int button) const
{
    auto* b = dynamic_cast<CColorButton*>(Control(button));
    return b ? static_cast<std::int32_t>(b->Color()) : 0;
}

void CFormCfgTblColors::SetColor(int button, std::int32_t color)
{
    if (auto* b = dynamic_cast<CColorButton*>(Control(button))) b->SetColor(static_cast<std::uint32_t>(color));
}

// The id must be that of a check box made in the constructor, as the lookup's result is used
// directly; the same holds for Check and EnableButton.
void CFormCfgTblColors::SetCheck(int box, bool on) { Control<QCheckBox>(box)->setChecked(on); }

bool CFormCfgTblColors::Check(int box) const { return Control<QCheckBox>(box)->isChecked(); }

void CFormCfgTblColors::EnableButton(int button, bool enabled) { Control(button)->setEnabled(enabled); }

void CFormCfgTblColors::ShowGroup(ColorGroup group, bool shown)
{
    const char* name = group == ColorGroup::Securities  ? "securities"
                       : group == ColorGroup::Positions ? "positions"
                                                        : "quotes";
    if (auto* box = findChild<QGroupBox*>(name)) box->setVisible(shown);
}

std::optional<std::int32_t> CFormCfgTblColors::PickColor(std::int32_t current)
{
    const std::optional<ui::ColorRef> chosen = colors_.Choose(static_cast<ui::ColorRef>(current), this);
    if (!chosen) return std::nullopt;
    return static_cast<std::int32_t>(*chosen);
}

// The point (0, height) is the button's lower left corner, so the menu opens just beneath it. Both
// colour pages and other callers need only pass their button.
unsigned TrackSettingsOkMenu(QWidget& ok)
{
    const ui::MenuDef menu = {
        ui::MenuItem::Command(ID_SETTINGS_APPLY_CLOSE, W("Применить и закрыть")),
        ui::MenuItem::Command(ID_SETTINGS_APPLY_ALL, W("Применить ко всем объектам данного типа")),
        ui::MenuItem::Command(ID_SETTINGS_APPLY_NEW, W("Применять к новым объектам данного типа"))};
    return ui::TrackPopupMenu(menu, ok.mapToGlobal(QPoint(0, ok.height())), ok.window());
}

unsigned CFormCfgTblColors::ShowOkMenu() { return TrackSettingsOkMenu(*Control(IDC_COLORS_OK)); }

std::optional<SLogFont> CFormCfgTblColors::PickFont(const SLogFont& current)
{
    return PickSettingsFont(fonts_, current, this);
}

// The result starts as a copy of the current font, so fields the dialog does not return keep their
// values. Italic goes from any nonzero number to true and comes back as 1 or 0.
std::optional<SLogFont> PickSettingsFont(ui::FontDialogService& fonts, const SLogFont& current, QWidget* parent)
{
    // The dialog offers no effects: a chosen underline or strike-out is not kept.
    ui::LogFont f;
    f.face = current.face;
    f.height = current.height;
    f.weight = current.weight;
    f.italic = current.italic != 0;
    f.charSet = current.charSet;
    const std::optional<ui::LogFont> chosen = fonts.Choose(f, parent);
    if (!chosen) return std::nullopt;
    SLogFont out = current;
    // A longer face name is cut to kMaxFontFace; a shorter one passes whole.
    out.face = chosen->face.substr(0, kMaxFontFace);
    out.height = chosen->height;
    out.weight = chosen->weight;
    out.italic = chosen->italic ? 1 : 0;
    out.charSet = chosen->charSet;
    return out;
}

}  // namespace kestra::settings
