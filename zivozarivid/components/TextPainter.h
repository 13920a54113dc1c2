// Text of the components' cells drawn with Qt's fonts into a 24-bit buffer.
#pragma once
#include "zivozarivid/components/core/Cells.h"

class QFont;

namespace kestra::components {

class TQtTextPainter final : public ITextPainter {
public:
    std::pair<int, int> MeasureText(const TKestraFont& font, const std::string& text) override;
    void DrawText(TKestraBitmap& target, const TKestraFont& font, int x, int y, const TRect& clip,
                  const std::string& text) override;
};

// The font drawn with: its characters within 1..kMaxPartExtent pixels high
// (ScreenBounds.h), whatever height the cell's style gives.
QFont ToQFont(const TKestraFont& font);

}  // namespace kestra::components
