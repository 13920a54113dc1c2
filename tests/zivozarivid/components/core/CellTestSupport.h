// A table for cell tests without a window: the five standard styles, the
// user styles, a buffer, and text drawn as a solid block (6 pixels a
// character, 10 high) in the font's colour, so text placement shows in pixels.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "zivozarivid/components/core/Cells.h"

namespace kestra::components::test {

class BlockTextPainter final : public ITextPainter {
public:
    struct Drawn {
        std::string Text;
        int X;
        int Y;
        TRect Clip;
    };
    std::pair<int, int> MeasureText(const TKestraFont&, const std::string& text) override
    {
        ++measures;
        longestMeasured = std::max(longestMeasured, text.size());
        int w = 0;
        for (char c : text)
            w += c == takesNoRoom && c != 0 ? 0 : 6;
        return {w, 10};
    }
    void DrawText(TKestraBitmap& target, const TKestraFont& font, int x, int y, const TRect& clip,
                  const std::string& text) override
    {
        drawn.push_back({text, x, y, clip});
        const auto [w, h] = MeasureText(font, text);
        TRect r{std::max(x, clip.Left), std::max(y, clip.Top), std::min(x + w, clip.Right),
                std::min(y + h, clip.Bottom)};
        if (!r.Empty()) target.FillRect(r, font.Color);
    }
    std::vector<Drawn> drawn;
    // A character measured as taking no room (0: none is), and what the
    // measuring was asked.
    char takesNoRoom = 0;
    int measures = 0;
    std::size_t longestMeasured = 0;
};

class CellTable final : public ICellTable {
public:
    CellTable() : user(this), buffer(200, 100)
    {
        for (int i = 0; i < 5; ++i) {
            styles[i] = std::make_unique<TCellStyleStruct>(this);
            styles[i]->SetStandard(i);
        }
        repaints = 0;
    }
    const TCellStyleStruct& GetCellStyles(int n) const override { return *styles[n]; }
    const TUserStylesStruct& GetUserStyles() const override { return user; }
    bool GetShowCursorBorders() const override { return cursorBorders; }
    TRgb GetCursorBorderColor() const override { return cursorBorderColor; }
    TKestraBitmap& GetBuffer() override { return buffer; }
    ITextPainter& GetTextPainter() override { return text; }
    void RePaint() override
    {
        if (autoPaint) ++repaints;
    }
    bool GetAutoPaint() const override { return autoPaint; }
    void SetAutoPaint(bool on) override { autoPaint = on; }

    std::unique_ptr<TCellStyleStruct> styles[5];
    TUserStylesStruct user;
    TKestraBitmap buffer;
    BlockTextPainter text;
    bool cursorBorders = true;
    TRgb cursorBorderColor = RGBColor(255, 0, 0);
    bool autoPaint = true;
    int repaints = 0;
};

}  // namespace kestra::components::test
