// The "Шрифт и цвет" page of a table window: the grid's colours and the
// terminal-wide quote colours of order books. Every change shows in the
// window at once; Cancel puts back what the page found, "Сброс настроек"
// the defaults, and OK offers to close, to copy the colours to every window
// of the same kind, or to keep them for new windows of the kind.
#pragma once
#include "platform/ui/SettingsHost.h"
#include "terminal/core/WindowSettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CConfig;
struct SQuoteColors;

namespace kestra::ui {
class ColorDialogService;
class FontDialogService;
}  // namespace kestra::ui

namespace kestra::settings {

inline constexpr int IDC_COLORS_TEXT = 1172;
inline constexpr int IDC_COLORS_BACK = 1173;
inline constexpr int IDC_COLORS_BACK2 = 1178;
inline constexpr int IDC_COLORS_HEADER_TEXT = 1174;
inline constexpr int IDC_COLORS_HEADER_BACK = 1175;
inline constexpr int IDC_COLORS_GRID = 1176;
inline constexpr int IDC_COLORS_UPDATED = 1179;
inline constexpr int IDC_COLORS_UPDATED_ON = 1470;
inline constexpr int IDC_COLORS_CURRENT = 1183;
inline constexpr int IDC_COLORS_CURRENT_ON = 1473;
inline constexpr int IDC_COLORS_PRICE_UP = 1177;
inline constexpr int IDC_COLORS_PRICE_UP_ON = 1468;
inline constexpr int IDC_COLORS_PRICE_DOWN = 1180;
inline constexpr int IDC_COLORS_PRICE_DOWN_ON = 1469;
inline constexpr int IDC_COLORS_NEG_TEXT = 1181;
inline constexpr int IDC_COLORS_NEG_TEXT_ON = 1353;
inline constexpr int IDC_COLORS_NEG_BACK = 1182;
inline constexpr int IDC_COLORS_NEG_BACK_ON = 1354;
inline constexpr int IDC_COLORS_QUOTES_ON = 1659;
inline constexpr int IDC_COLORS_QUOTE_BUY = 11;
inline constexpr int IDC_COLORS_QUOTE_SELL = 1432;
inline constexpr int IDC_COLORS_RESET = 12;
inline constexpr int IDC_COLORS_OK = 1;
inline constexpr int IDC_COLORS_CANCEL = 2;
inline constexpr int IDC_COLORS_FONT = 1371;

// The OK button's menu ("POPUP_SETTINGS_CLICK_OK").
inline constexpr unsigned ID_SETTINGS_APPLY_CLOSE = 33262;
inline constexpr unsigned ID_SETTINGS_APPLY_ALL = 33266;
inline constexpr unsigned ID_SETTINGS_APPLY_NEW = 33265;

// Opens the OK button's menu under the button; the chosen command, 0 when
// dismissed.
unsigned TrackSettingsOkMenu(QWidget& ok);
// The font dialog of the colour pages' "&Шрифт...", started from the font;
// nullopt when cancelled. It offers no effects (colour, underline, strike-out).
std::optional<SLogFont> PickSettingsFont(ui::FontDialogService& fonts, const SLogFont& current, QWidget* parent);

// A colour value that means "not used".
inline constexpr std::int32_t kColorNotUsed = -1;

// The darker shade of a quote colour: each of red, green and blue above 32
// is lowered by 32.
std::int32_t DarkShade(std::int32_t color);

// The colours "apply to all of this kind" copies: text, background, header
// text and background, grid, second background, updated rows and current
// row (not the position and price-movement colours).
void CopyKindColors(const TableColors& from, TableColors& to);

// The groups of the page that only some tables show.
enum class ColorGroup { Securities, Positions, Quotes };
bool ShowsColorGroup(ColorGroup group, const std::string& tableName);

// One table window as the page edits it.
class ITableColorsDocument {
public:
    virtual ~ITableColorsDocument() = default;
    virtual std::string TableName() const = 0;
    // The settings template's name: "TBL", "BID"...
    virtual std::string Kind() const = 0;
    virtual TableColors& Colors() = 0;
    virtual SLogFont Font() const = 0;
    // The window's grid takes the font at once.
    virtual void SetFont(const SLogFont& font) = 0;
    // The window shows the colours.
    virtual void ApplyColors() = 0;
    // The other open table windows.
    virtual std::vector<std::unique_ptr<ITableColorsDocument>> Others() = 0;
    // Repaints every table window's grid.
    virtual void RefreshAllGrids() = 0;
    // Keeps the window's settings as its kind's template.
    virtual void SaveAsTemplate() = 0;
    // Closes the settings window.
    virtual void CloseSettings() = 0;
};

class ITableColorsView {
public:
    virtual ~ITableColorsView() = default;
    virtual void SetColor(int button, std::int32_t color) = 0;
    virtual void SetCheck(int box, bool on) = 0;
    virtual bool Check(int box) const = 0;
    virtual void EnableButton(int button, bool enabled) = 0;
    virtual void ShowGroup(ColorGroup group, bool shown) = 0;
    // The colour dialog on a colour; nullopt when cancelled.
    virtual std::optional<std::int32_t> PickColor(std::int32_t current) = 0;
    // The OK button's menu; the chosen command, 0 when dismissed.
    virtual unsigned ShowOkMenu() = 0;
    // The font dialog on a font; nullopt when cancelled.
    virtual std::optional<SLogFont> PickFont(const SLogFont& current) = 0;
};

class TableColorsPresenter {
public:
    TableColorsPresenter(ITableColorsDocument& doc, CConfig& config, ITableColorsView& view);

    void Load();
    void OnColorButton(int button);
    void OnOptionalBox(int box);
    void OnQuotesBox();
    void OnQuoteButton(int button);
    void OnOk();
    void OnMenu(unsigned command);
    void OnCancel();
    void OnReset();
    void OnFont();

private:
    void SetQuoteColors(const SQuoteColors& colors);

    ITableColorsDocument& doc_;
    CConfig& config_;
    ITableColorsView& view_;
    TableColors cancelColors_{};
    int cancelScheme_ = 0;
    std::int32_t cancelBuy_ = 0;
    std::int32_t cancelSell_ = 0;
};

class CFormCfgTblColors : public ui::SettingsPage, private ITableColorsView {
    Q_OBJECT
public:
    CFormCfgTblColors(std::unique_ptr<ITableColorsDocument> doc, CConfig& config, ui::ColorDialogService& colors,
                      ui::FontDialogService& fonts, QWidget* parent = nullptr);
    void OnInitialUpdate() override { presenter_.Load(); }
    bool OnKillActive() override { return true; }
    // The colour a button shows.
    std::int32_t ButtonColor(int button) const;

private:
    void SetColor(int button, std::int32_t color) override;
    void SetCheck(int box, bool on) override;
    bool Check(int box) const override;
    void EnableButton(int button, bool enabled) override;
    void ShowGroup(ColorGroup group, bool shown) override;
    std::optional<std::int32_t> PickColor(std::int32_t current) override;
    unsigned ShowOkMenu() override;
    std::optional<SLogFont> PickFont(const SLogFont& current) override;

    std::unique_ptr<ITableColorsDocument> doc_;
    ui::ColorDialogService& colors_;
    ui::FontDialogService& fonts_;
    TableColorsPresenter presenter_;
};

}  // namespace kestra::settings
