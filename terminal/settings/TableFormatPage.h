// The "Формат" page of a table window: which columns are shown and in which
// order, how many leading columns stay fixed, how the columns are sized when
// the window opens, where the window scrolls when rows change and whether
// the caption shows the row count. Every change reaches the window at once.
#pragma once
#include "platform/ui/SettingsHost.h"

#include <memory>
#include <string>
#include <vector>

class CTableData;

namespace kestra::settings {

inline constexpr int IDC_FORMAT_HIDDEN = 1365;
inline constexpr int IDC_FORMAT_SHOWN = 1366;
inline constexpr int IDC_FORMAT_SHOW = 1018;
inline constexpr int IDC_FORMAT_HIDE = 1019;
inline constexpr int IDC_FORMAT_TOP = 1030;
inline constexpr int IDC_FORMAT_UP = 1028;
inline constexpr int IDC_FORMAT_DOWN = 1029;
inline constexpr int IDC_FORMAT_BOTTOM = 1031;
inline constexpr int IDC_FORMAT_FIXED = 1020;
inline constexpr int IDC_FORMAT_FIXED_SPIN = 1026;
inline constexpr int IDC_FORMAT_ALIGN_NONE = 1023;
inline constexpr int IDC_FORMAT_ALIGN_HEADER = 1024;
inline constexpr int IDC_FORMAT_ALIGN_DATA = 1025;
inline constexpr int IDC_FORMAT_ALIGN_BOTH = 1027;
inline constexpr int IDC_FORMAT_SCROLL_NONE = 1241;
inline constexpr int IDC_FORMAT_SCROLL_FIRST = 1242;
inline constexpr int IDC_FORMAT_SCROLL_LAST = 1243;
inline constexpr int IDC_FORMAT_SCROLL_QUOTES = 1244;
inline constexpr int IDC_FORMAT_ROW_COUNT = 1353;

// The window values the page edits, and its change requests.
class ITableFormatDocument {
public:
    virtual ~ITableFormatDocument() = default;
    // The grid's column widths into the table's columns.
    virtual void StoreColumnWidths() = 0;
    virtual int AutoSizeMode() const = 0;
    // Also asks the window to re-align its columns.
    virtual void SetAutoSizeMode(int mode) = 0;
    virtual bool AutoScroll() const = 0;
    virtual int AutoScrollType() const = 0;
    virtual void SetAutoScroll(bool on, int type) = 0;
    virtual bool ShowRowCount() const = 0;
    // Also asks the window to refresh its caption.
    virtual void SetShowRowCount(bool on) = 0;
    virtual void RequestColumnLayout() = 0;
};

// One column in a list: its caption and header index.
struct FormatColumn {
    std::string caption;
    int index = -1;
    friend bool operator==(const FormatColumn&, const FormatColumn&) = default;
};

struct FormatButtons {
    bool top = false;
    bool up = false;
    bool down = false;
    bool bottom = false;
    bool quotes = false;
    friend bool operator==(const FormatButtons&, const FormatButtons&) = default;
};

class ITableFormatView {
public:
    virtual ~ITableFormatView() = default;
    virtual void ShowHidden(const std::vector<FormatColumn>& columns) = 0;
    // The shown columns; `selected` (a position) becomes the only selected
    // entry and the caret, -1 keeps no selection.
    virtual void ShowShown(const std::vector<FormatColumn>& columns, int selected) = 0;
    // Selected positions, ascending.
    virtual std::vector<int> SelectedHidden() const = 0;
    virtual std::vector<int> SelectedShown() const = 0;
    virtual int ShownCaret() const = 0;
    virtual void SetFixedRange(int max) = 0;
    virtual void SetFixed(int count) = 0;
    // Reads the fixed-column count; false (the message shown) when the
    // text is not an integer.
    virtual bool Fixed(int& count) = 0;
    // 0..3 for the alignment radios; 0..3 for the scroll radios
    // ("&не скроллировать", "в на&чало", "в кон&ец", "пересечение котировок").
    virtual void SetAlignment(int index) = 0;
    virtual int Alignment() const = 0;
    virtual void SetScroll(int index) = 0;
    virtual int Scroll() const = 0;
    virtual void SetRowCount(bool on) = 0;
    virtual bool RowCount() const = 0;
    virtual void EnableButtons(const FormatButtons& buttons) = 0;
};

class TableFormatPresenter {
public:
    TableFormatPresenter(CTableData& table, ITableFormatDocument& doc, ITableFormatView& view);

    void Load();
    void OnShow();  // ">": hidden to shown
    void OnHide();  // "<": shown to hidden
    void OnTop();
    void OnUp();
    void OnDown();
    void OnBottom();
    void OnShownSelection() { UpdateButtons(); }
    void OnFixed();
    void OnAlignment();
    void OnScroll();
    void OnRowCount();

    const std::vector<FormatColumn>& Hidden() const { return hidden_; }
    const std::vector<FormatColumn>& Shown() const { return shown_; }

private:
    void Move(int to, int caret);
    void ApplyColumns();
    void UpdateButtons();

    CTableData& table_;
    ITableFormatDocument& doc_;
    ITableFormatView& view_;
    std::vector<FormatColumn> hidden_;  // sorted by caption
    std::vector<FormatColumn> shown_;   // display order
    bool bidTable_ = false;
    bool initialising_ = true;
};

class CFormCfgTblVis : public ui::SettingsPage, private ITableFormatView {
    Q_OBJECT
public:
    CFormCfgTblVis(CTableData& table, std::unique_ptr<ITableFormatDocument> doc, QWidget* parent = nullptr);
    void OnInitialUpdate() override { presenter_.Load(); }
    bool OnKillActive() override { return true; }

private:
    void ShowHidden(const std::vector<FormatColumn>& columns) override;
    void ShowShown(const std::vector<FormatColumn>& columns, int selected) override;
    std::vector<int> SelectedHidden() const override;
    std::vector<int> SelectedShown() const override;
    int ShownCaret() const override;
    void SetFixedRange(int max) override;
    void SetFixed(int count) override;
    bool Fixed(int& count) override;
    void SetAlignment(int index) override;
    int Alignment() const override;
    void SetScroll(int index) override;
    int Scroll() const override;
    void SetRowCount(bool on) override;
    bool RowCount() const override;
    void EnableButtons(const FormatButtons& buttons) override;

    std::unique_ptr<ITableFormatDocument> doc_;
    TableFormatPresenter presenter_;
    bool filling_ = false;
};

}  // namespace kestra::settings
