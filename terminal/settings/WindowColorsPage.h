// The "Обрамление окна" page of a table window: the caption and border of
// the window's frame (colours, caption height, border width, where the
// title stands) and the switch that stretches the table to the window's
// width. Frame changes show at once; Cancel puts back what the page found.
#pragma once
#include "platform/ui/SettingsHost.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestra::ui {
class ColorDialogService;
}

namespace kestra::settings {

inline constexpr int IDC_FRAME_ACTIVE_BACK = 1177;
inline constexpr int IDC_FRAME_ACTIVE_TEXT = 1180;
inline constexpr int IDC_FRAME_INACTIVE_BACK = 1182;
inline constexpr int IDC_FRAME_INACTIVE_TEXT = 1183;
inline constexpr int IDC_FRAME_BORDER = 1181;
inline constexpr int IDC_FRAME_CAPTION_HEIGHT = 1331;
inline constexpr int IDC_FRAME_CAPTION_SPIN = 1370;
inline constexpr int IDC_FRAME_BORDER_WIDTH = 1332;
inline constexpr int IDC_FRAME_BORDER_SPIN = 1027;
inline constexpr int IDC_FRAME_LEFT = 1341;
inline constexpr int IDC_FRAME_CENTRE = 1342;
inline constexpr int IDC_FRAME_RIGHT = 1343;
inline constexpr int IDC_FRAME_STRETCH = 1667;
inline constexpr int IDC_FRAME_RESET = 1666;

// The caption height of the system's own windows (96 dots per inch): the
// highest the caption spin goes.
inline constexpr int kSystemCaptionHeight = 23;
inline constexpr int kMinCaptionHeight = 8;
// What the caption-height edit accepts before the spin's range applies.
inline constexpr int kCaptionHeightMin = 1;
inline constexpr int kCaptionHeightMax = 26;
inline constexpr int kBorderWidthMax = 3;

// The title's place: single line, vertically centred, ending with an
// ellipsis, plus 1 centred or 2 right-aligned.
inline constexpr unsigned kTitleFormatBase = 0x8024;
unsigned TitleFormat(int alignment);  // 0 left, 1 centre, 2 right
int TitleAlignment(unsigned format);  // centre bit, then right bit, else left

// A frame's look in the frame's order: border, active and inactive title
// text, active and inactive caption background.
struct FrameLook {
    std::array<std::uint32_t, 5> colors{};
    int captionHeight = 15;
    int borderWidth = 2;
    unsigned titleFormat = 0x8025;
    friend bool operator==(const FrameLook&, const FrameLook&) = default;
};
// The frame class's defaults.
FrameLook DefaultFrameLook();

class IWindowColorsDocument {
public:
    virtual ~IWindowColorsDocument() = default;
    virtual bool IsChart() const = 0;
    virtual std::string Kind() const = 0;
    virtual FrameLook Look() const = 0;
    // Takes the look, recomputes the caption metrics and lays the frame out.
    virtual void SetLook(const FrameLook& look) = 0;
    virtual bool Stretch() const = 0;
    // Stores the switch in the document and its grid; on, the columns fit the width.
    virtual void SetStretch(bool on) = 0;
    virtual std::vector<std::unique_ptr<IWindowColorsDocument>> Others() = 0;
    virtual void SaveAsTemplate() = 0;
    virtual void CloseSettings() = 0;
};

class IWindowColorsView {
public:
    virtual ~IWindowColorsView() = default;
    virtual void SetColor(int button, std::uint32_t color) = 0;
    virtual void SetCaptionHeight(int value) = 0;
    virtual void SetBorderWidth(int value) = 0;
    // Reads an edit within its accepted range; false (the message shown) otherwise.
    virtual bool ReadCaptionHeight(int& value) = 0;
    virtual bool ReadBorderWidth(int& value) = 0;
    virtual void SetAlignment(int index) = 0;
    virtual int Alignment() const = 0;
    virtual void ShowStretch(bool shown) = 0;
    virtual void SetStretch(bool on) = 0;
    virtual bool Stretch() const = 0;
    virtual std::optional<std::uint32_t> PickColor(std::uint32_t current) = 0;
    virtual unsigned ShowOkMenu() = 0;
};

class WindowColorsPresenter {
public:
    WindowColorsPresenter(IWindowColorsDocument& doc, IWindowColorsView& view) : doc_(doc), view_(view) {}

    void Load();
    bool Loaded() const { return loaded_; }
    void OnColorButton(int button);
    void OnCaptionHeight();
    void OnBorderWidth();
    void OnAlignment();
    void OnOk();
    void OnMenu(unsigned command);
    void OnCancel();
    void OnReset();

private:
    void ApplyStretch(IWindowColorsDocument& doc, bool on);

    IWindowColorsDocument& doc_;
    IWindowColorsView& view_;
    FrameLook cancelLook_;
    bool cancelStretch_ = false;
    bool loaded_ = false;
};

class CFormCfgWndColors : public ui::SettingsPage, private IWindowColorsView {
    Q_OBJECT
public:
    CFormCfgWndColors(std::unique_ptr<IWindowColorsDocument> doc, ui::ColorDialogService& colors,
                      QWidget* parent = nullptr);
    void OnInitialUpdate() override { presenter_.Load(); }
    bool OnKillActive() override { return true; }

private:
    void SetColor(int button, std::uint32_t color) override;
    void SetCaptionHeight(int value) override;
    void SetBorderWidth(int value) override;
    bool ReadCaptionHeight(int& value) override;
    bool ReadBorderWidth(int& value) override;
    void SetAlignment(int index) override;
    int Alignment() const override;
    void ShowStretch(bool shown) override;
    void SetStretch(bool on) override;
    bool Stretch() const override;
    std::optional<std::uint32_t> PickColor(std::uint32_t current) override;
    unsigned ShowOkMenu() override;

    std::unique_ptr<IWindowColorsDocument> doc_;
    ui::ColorDialogService& colors_;
    WindowColorsPresenter presenter_;
    bool filling_ = false;
};

}  // namespace kestra::settings
