/*
 * Resolves the look of a table cell and paints it into a bitmap: background, four border bands,
 * optional picture, then text. TCell::GetStyle turns the state flags and the cell's user mask into
 * one style by copying a base style and laying others over it, and TCell::Draw paints with the
 * result. Layered styles are built in a single working style shared by the tables, so
 * ResetStyleCache must run before a paint that may see other styles or another table. The picture
 * reports where it landed, and the text takes the room beside it.
 */
#include "zivozarivid/components/core/Cells.h"

#include <algorithm>
#include <string>

#include "platform/Cp1251.h"
#include "zivozarivid/components/core/MoneyType.h"
#include "zivozarivid/components/core/TextFit.h"

namespace kestra::components {

namespace {

// Characters drawn past the first that reaches beyond a cell, so that the
// last one in sight is shaped with its neighbours as in the whole text.
constexpr std::size_t kPastTheClip = 8;

}  // namespace

// ---- styles ---------------------------------------------------------------

void TCellStyleStruct::SetStandard(int n)
{
    if (n < 0 || n > 4) return;
    // Every setter used below ends in Changed, which asks the owner to repaint. Auto paint is
    // therefore off while the style is half built, and the owner's earlier setting is put back at
    // the end, so a table that already had it off keeps it off.
    const bool paint = owner_ ? owner_->GetAutoPaint() : false;
    if (owner_) owner_->SetAutoPaint(false);
    constexpr TRgb kGrid = RGBColor(192, 192, 192);
    // Starts from the current font, so its style bits carry over; name, height and colour are
    // replaced.
    TKestraFont font = font_;
    font.Name = "Tahoma";
    font.Height = -11;
    font.Color = rgbBlack;
    switch (n) {
    case 0:
    case 1:
    case 4:
        SetCellColor(n == 0 ? rgbWhite : n == 1 ? RGBColor(238, 238, 238) : RGBColor(182, 202, 234));
        if (n == 4) font.Color = rgbWhite;
        SetFont(font);
        SetBorderColor(kGrid);
        break;
    case 2:
        SetCellColor(rgbBtnFace);
        font.Color = rgbWindowText;
        font.Height = -12;
        font.Style |= fsUnderline;
        SetFont(font);
        // Comes without a SetBorderColor call, so the other three sides keep the colour and pen
        // they had. A psClear side is skipped by TCell::Draw, which leaves the cell's background
        // showing in that band.
        SetSideColor(bsLeft, rgbBtnFace);
        SetSideStyle(bsLeft, psClear);
        break;
    case 3:
        SetCellColor(rgbWhite);
        SetFont(font);
        break;
    }
    if (owner_) owner_->SetAutoPaint(paint);
}

// DrawOptions is left as it was, so a caller that needs it must copy or reset it itself, as Assign
// and GetStyle do.
void TCellStyleStruct::CopyFrom(const TCellStyleStruct& other)
{
    sideColor_ = other.sideColor_;
    sideStyle_ = other.sideStyle_;
    borderColor_ = other.borderColor_;
    borderStyle_ = other.borderStyle_;
    cellColor_ = other.cellColor_;
    font_ = other.font_;
}

void TCellStyleStruct::Overlay(const TCellStyleStruct& other)
{
    const TDrawOptions& o = other.DrawOptions;
    // The whole-border option takes other's borderColor_ and not its side colours. If other has a
    // grey border whose left side was later set to red, doBorderColor gives four grey sides, while
    // doBorderColorLeft alone gives a red left side. The side options have no effect once the
    // whole-border one is set; the pen styles below follow the same rule.
    if (o.Contains(doBorderColor)) {
        sideColor_.fill(other.borderColor_);
        borderColor_ = other.borderColor_;
    } else {
        if (o.Contains(doBorderColorBottom)) sideColor_[bsBottom] = other.sideColor_[bsBottom];
        if (o.Contains(doBorderColorLeft)) sideColor_[bsLeft] = other.sideColor_[bsLeft];
        if (o.Contains(doBorderColorRight)) sideColor_[bsRight] = other.sideColor_[bsRight];
        if (o.Contains(doBorderColorTop)) sideColor_[bsTop] = other.sideColor_[bsTop];
    }
    if (o.Contains(doBorderStyle)) {
        sideStyle_.fill(other.borderStyle_);
        borderStyle_ = other.borderStyle_;
    } else {
        if (o.Contains(doBorderStyleBottom)) sideStyle_[bsBottom] = other.sideStyle_[bsBottom];
        if (o.Contains(doBorderStyleLeft)) sideStyle_[bsLeft] = other.sideStyle_[bsLeft];
        if (o.Contains(doBorderStyleRight)) sideStyle_[bsRight] = other.sideStyle_[bsRight];
        if (o.Contains(doBorderStyleTop)) sideStyle_[bsTop] = other.sideStyle_[bsTop];
    }
    // The font is merged attribute by attribute, so a style can change the colour, say, and leave
    // the name and size of the style underneath.
    if (o.Contains(doCellColor)) cellColor_ = other.cellColor_;
    if (o.Contains(doFontColor)) font_.Color = other.font_.Color;
    if (o.Contains(doFontStyle)) font_.Style = other.font_.Style;
    if (o.Contains(doFontName)) font_.Name = other.font_.Name;
    if (o.Contains(doFontSize)) font_.Height = other.font_.Height;
}

void TCellStyleStruct::Changed()
{
    // A style without an owner, such as the working style of the cache, can be changed in the
    // middle of a paint without asking for another one.
    if (owner_) owner_->RePaint();
}

void TCellStyleStruct::SetCellColor(TRgb c)
{
    cellColor_ = c;
    Changed();
}

void TCellStyleStruct::SetFont(const TKestraFont& f)
{
    font_ = f;
    Changed();
}

void TCellStyleStruct::SetBorderColor(TRgb c)
{
    borderColor_ = c;
    // Overwrites colours set for single sides, so SetSideColor has to come after this call to
    // last. SetBorderStyle does the same to the side pens.
    sideColor_.fill(c);
    Changed();
}

void TCellStyleStruct::SetBorderStyle(TPenStyle s)
{
    borderStyle_ = s;
    sideStyle_.fill(s);
    Changed();
}

void TCellStyleStruct::SetSideColor(TBorderSide side, TRgb c)
{
    sideColor_[side] = c;
    Changed();
}

void TCellStyleStruct::SetSideStyle(TBorderSide side, TPenStyle s)
{
    sideStyle_[side] = s;
    Changed();
}

TUserStylesStruct::TUserStylesStruct(ICellTable* owner)
{
    // The styles are held by pointer because TCellStyleStruct cannot be copied or assigned; the
    // owner passed here is what their setters repaint.
    for (auto& s : styles_)
        s = std::make_unique<TCellStyleStruct>(owner);
}

void TUserStylesStruct::Assign(const TUserStylesStruct& other)
{
    for (std::size_t i = 0; i < styles_.size(); ++i) {
        styles_[i]->CopyFrom(*other.styles_[i]);
        // CopyFrom leaves the draw options out, and without them the copied styles would impose
        // the wrong attributes in Overlay.
        styles_[i]->DrawOptions = other.styles_[i]->DrawOptions;
    }
}

// ---- style resolution -------------------------------------------------------

namespace {

// The one working style and its one-entry cache, shared by every table; the
// window thread alone paints.
struct StyleCache {
    TCellStyleStruct working;
    // The entry is keyed by user mask and state flags alone. The table and the contents of its
    // styles are not part of the key, so a change in either goes unnoticed until ResetStyleCache
    // clears this flag.
    bool valid = false;
    std::uint8_t mask = 0;
    std::uint8_t flags = 0;
};

StyleCache& Cache()
{
    static StyleCache cache;
    return cache;
}

}  // namespace

void ResetStyleCache() { Cache().valid = false; }

// The result refers either to a style of the table or to the shared working style. In the second
// case the next call with another mask or state rewrites it, so use it before resolving another
// cell.
const TCellStyleStruct& TCell::GetStyle(const TCellDrawInfo& info) const
{
    const ICellTable& table = *info.Table;
    // A header cell ignores its user mask and the cursor and selection flags.
    if (info.State & cfHeader) return table.GetCellStyles(2);
    const TCellStyleStruct& base = table.GetCellStyles((info.State & cfSecondColor) ? 1 : 0);
    // An unmarked cell uses the table's own style without touching the cache. The frame flags are
    // absent from this test because they matter only together with cfCursor, and
    // cfBottomCursorColor because TCell::Draw handles it.
    if (UserMask == 0 && !(info.State & (cfCursor | cfSelected | cfBottomBlack))) return base;
    StyleCache& cache = Cache();
    if (cache.valid && cache.mask == UserMask && cache.flags == info.State) return cache.working;
    cache.valid = true;
    cache.mask = UserMask;
    cache.flags = info.State;
    TCellStyleStruct& w = cache.working;
    w.CopyFrom(base);
    // Drops the options of whatever was cached before, since CopyFrom does not touch them.
    w.DrawOptions = TDrawOptions{};
    // Later layers win where two impose the same attribute. A mask of 0x05 has bits 0 and 2 set,
    // so UserStyle(1) goes on first and UserStyle(3) over it; the selected style follows, then the
    // cursor style.
    for (int bit = 0; bit < 8; ++bit)
        if (UserMask & (1u << bit)) w.Overlay(table.GetUserStyles().UserStyle(bit + 1));
    if (info.State & cfSelected) w.Overlay(table.GetCellStyles(4));
    if (info.State & cfCursor) {
        w.Overlay(table.GetCellStyles(3));
        // The cursor frame runs along top and bottom of the cell, while left and right are
        // coloured only where the flags ask for it, so neighbouring cells can share one frame.
        if (table.GetShowCursorBorders()) {
            const TRgb c = table.GetCursorBorderColor();
            w.SetSideColor(bsTop, c);
            w.SetSideColor(bsBottom, c);
            if (info.State & cfFrameLeft) w.SetSideColor(bsLeft, c);
            if (info.State & cfFrameRight) w.SetSideColor(bsRight, c);
        }
    } else if (info.State & cfBottomBlack) {
        w.SetSideColor(bsBottom, rgbBlack);
    }
    return w;
}

// ---- painting ---------------------------------------------------------------

void FillCellPart(TKestraBitmap& canvas, const TCellDrawInfo& cell, int x, int y, int width, int height, TRgb color)
{
    // The sign gives the direction and the clamp keeps it. With x = 100 and width = -3 the filled
    // columns are 97 to 99; a width of -500 in a cell 80 wide becomes -80.
    width = width < 0 ? std::max(width, -cell.Width) : std::min(width, cell.Width);
    height = height < 0 ? std::max(height, -cell.Height) : std::min(height, cell.Height);
    TRect r{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    canvas.FillRect(r, color);
}

void TCellBitmap::Draw(TKestraBitmap* canvas, int x, int y, int width, int height, bool invert) const
{
    // Cleared before the early returns, so that a picture which was not painted reports a width of
    // 0 and TCell::Draw gives the text the whole cell.
    paintedX_ = 0;
    paintedWidth_ = 0;
    if (!canvas || width <= 0 || height <= 0) return;
    const TKestraBitmap* source = Own.get();
    if (!source) {
        if (!List || ImageIndex < 0 || ImageIndex >= static_cast<int>(List->size())) return;
        source = &(*List)[static_cast<std::size_t>(ImageIndex)];
    }
    // Must precede the read of pixel (0, 0) below, which an empty picture does not have.
    if (source->IsEmpty()) return;
    const TRgb key = source->Pixel(0, 0);
    const TRgb* transparent = Transparent ? &key : nullptr;
    if (Stretch) {
        canvas->StretchFrom(*source, {x, y, x + width, y + height}, invert && !Transparent, transparent);
        paintedX_ = x;
        paintedWidth_ = width;
        return;
    }
    const int sw = source->Width(), sh = source->Height();
    // Centres vertically inside a margin of 2 pixels. A picture 11 high in 18 gives cy = -7 / 2 +
    // 2 = -1, so srcY = 0 and dstY = 3, leaving 3 rows above and 4 below. One 20 high in 12 gives
    // cy = 6, so srcY = 6, dstY = 2 and 8 rows are copied, with 6 cut off at either end.
    const int cy = (sh - height) / 2 + 2;
    const int srcY = std::max(cy, 0), dstY = std::max(-cy, 0) + 2;
    int srcX = 0, dstX = 2;
    if (Align == alRight) {
        srcX = std::max(sw - width + 2, 0);
        // For a picture 10 wide in 50 this is 38, which ends the picture 2 pixels before the right
        // edge.
        dstX = std::max(width - sw - 2, 2);
    } else if (Align == alCenter) {
        const int cx = (sw - width) / 2 + 2;
        srcX = std::max(cx, 0);
        dstX = std::max(-cx, 0) + 2;
    }
    // The copied size is limited both by what remains of the source after its offset and by the
    // room up to the far margin; a cell too small for the margins paints nothing.
    const int cw = std::min(sw - srcX, width - dstX - 2);
    const int ch = std::min(sh - srcY, height - dstY - 2);
    if (cw <= 0 || ch <= 0) return;
    canvas->CopyFrom(*source, srcX, srcY, cw, ch, x + dstX, y + dstY, invert && !Transparent, transparent);
    paintedX_ = x + dstX;
    paintedWidth_ = cw;
}

void TCell::Draw(const TCellDrawInfo& info, TKestraBitmap* canvas) const
{
    ICellTable& table = *info.Table;
    TKestraBitmap& c = canvas ? *canvas : table.GetBuffer();
    const int x = info.X, y = info.Y, w = info.Width, h = info.Height;
    const int lw = info.LeftWidth, rw = info.RightWidth, tw = info.TopWidth, bw = info.BottomWidth;
    const int innerW = w - lw - rw, innerH = h - tw - bw;
    // A cell with no room inside its borders is not painted at all, not even its background.
    if (innerW < 1 || innerH < 1) return;

    const TCellStyleStruct& style = GetStyle(info);
    c.FillRect({x, y, x + w, y + h}, style.GetCellColor());

    const auto side = [&](TBorderSide s, int width, TRgb color) {
        const TPenStyle pen = style.GetSideStyle(s);
        // Returns for a zero band width, which would otherwise still draw a line with the
        // non-solid pens: those are one pixel thick whatever the width.
        if (width <= 0 || pen == psClear) return;
        if (pen == psSolid) {
            switch (s) {
            case bsLeft: FillCellPart(c, info, x, y, width, h, color); break;
            case bsTop: FillCellPart(c, info, x, y, w, width, color); break;
            // The negative height fills upwards from the lower edge, and the right band likewise
            // fills leftwards.
            case bsBottom: FillCellPart(c, info, x, y + h, w, -width, color); break;
            case bsRight: FillCellPart(c, info, x + w, y, -width, h, color); break;
            }
            return;
        }
        switch (s) {
        case bsLeft: c.VLine(x, y, y + h, color, pen); break;
        case bsTop: c.HLine(x, x + w, y, color, pen); break;
        case bsBottom: c.HLine(x, x + w, y + h - 1, color, pen); break;
        case bsRight: c.VLine(x + w - 1, y, y + h, color, pen); break;
        }
    };
    // The order decides the corners: the bottom band paints over the left one, and the right band,
    // drawn last, over both the top and the bottom.
    side(bsLeft, lw, style.GetSideColor(bsLeft));
    side(bsTop, tw, style.GetSideColor(bsTop));
    side(bsBottom, bw,
         (info.State & cfBottomCursorColor) ? table.GetCursorBorderColor() : style.GetSideColor(bsBottom));
    side(bsRight, rw, style.GetSideColor(bsRight));

    // Has to come before the text, which reads the painted position from the bitmap.
    if (Bitmap) Bitmap->Draw(&c, x + lw, y + tw, innerW, innerH, (info.State & cfSelected) != 0);

    if (Text.empty()) return;
    ITextPainter& painter = table.GetTextPainter();
    const TKestraFont& font = style.GetFont();
    // A text wider than the cell is drawn from the cell's left and clipped:
    // only its start, a little past what the cell shows, is grouped,
    // measured and drawn, whatever its length or its characters.
    const std::size_t shown = MostShownCharacters(innerW) + kPastTheClip;
    std::string text = info.GroupDigits ? SeparateThousands(Text, shown) : Text.substr(0, shown);
    // Keeps the size from the latest call the lambda receives, so the height comes along although
    // MeasureReach is given only the width.
    std::pair<int, int> measured;
    const TTextReach reach = MeasureReach(text, innerW, [&](const std::string& s) {
        measured = painter.MeasureText(font, s);
        return measured.first;
    });
    // A text that fits was measured whole last.
    if (!reach.Fits) {
        // The min keeps resize from lengthening the text with zero bytes. The shortened text is
        // measured again because the last measurement may belong to another length.
        text.resize(std::min(text.size(), reach.Reach + kPastTheClip));
        measured = painter.MeasureText(font, text);
    }
    const auto [textW, textH] = measured;
    const int textTop = y + tw + (innerH - textH) / 2;
    TRect area;
    int textX;
    // A stretched picture takes no room from the text, which is drawn over it. The bitmap object
    // is shared between cells, so its painted position belongs to this cell only until it is drawn
    // for another one.
    if (Bitmap && !Bitmap->Stretch && Bitmap->PaintedWidth() != 0) {
        area.Top = y + tw + 2;
        area.Bottom = y + tw + innerH - 2;
        const auto a = Bitmap->Align;
        // The text goes to the right of a left picture and to the left of a right one; a centred
        // picture yields the side towards which the text is aligned. With x = 0, width 100 and
        // borders of 1, a right-aligned picture 10 wide lands at 87, so the text area runs from 3
        // to 85.
        if (a == TCellBitmap::alLeft || (a == TCellBitmap::alCenter && info.Align == caRight)) {
            area.Left = Bitmap->PaintedX() + Bitmap->PaintedWidth() + 2;
            area.Right = x + w - rw - 2;
        } else if (a == TCellBitmap::alRight || (a == TCellBitmap::alCenter && info.Align == caLeft)) {
            area.Left = x + lw + 2;
            area.Right = Bitmap->PaintedX() - 2;
        } else {
            return;  // a centred picture leaves no room for centred text
        }
        if (area.Width() < 1) return;
        // An overlong text starts at the left edge whatever its alignment, so that its beginning
        // stays in view.
        if (textW > area.Width())
            textX = area.Left;
        else if (info.Align == caRight)
            textX = area.Right - textW;
        else if (info.Align == caCenter)
            textX = area.Left + (area.Width() - textW) / 2;
        else
            textX = area.Left - 2;
    } else {
        area = {x + lw + 2, y + tw + 2, x + lw + 2 + innerW - 4, y + tw + 2 + innerH - 4};
        // With innerW = 98, borders of 1 and a text 30 wide, right alignment gives x + 66 and
        // centring gives x + 35. A text that does not fit falls through to the left edge.
        if (innerW - lw - rw - 4 >= textW && info.Align != caLeft)
            textX = info.Align == caRight ? x + innerW - textW - 2 : x + (innerW - textW) / 2 + lw;
        else
            textX = x + lw + 2;
    }
    area.Left -= 1;
    painter.DrawText(c, font, textX, textTop, area, text);
}

// ---- cell arrays --------------------------------------------------------------

void TCellArray::SetCellsCount(int n)
{
    if (n == Count()) return;
    if (n < 0) throw EInfoTableExcept("TCellArray::SetCellsCount(Value = " + std::to_string(n) + ")");
    // Shrinking destroys the cells at the end with their texts; growing appends cells with no
    // text, no bitmap and a zero mask.
    cells_.resize(static_cast<std::size_t>(n));
}

void TCellArray::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EInfoTableExcept(W("Неправильное обращение к ячейке (TCell) по индексу %d. Всего ячеек: %d.").c_str(),
                               index, Count());
}

// Clamps the range where the other methods throw: on 5 cells, -1 to 9 clears 0 to 4, and an empty
// or reversed range does nothing. Bitmaps and user masks stay.
void TCellArray::ClearTexts(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    for (int i = first; i <= last; ++i)
        cells_[static_cast<std::size_t>(i)].Text.clear();
}

void TCellArray::Swap(int a, int b)
{
    // Both indexes are checked before anything moves, so a throw leaves the array as it was.
    CheckIndex(a);
    CheckIndex(b);
    std::swap(cells_[static_cast<std::size_t>(a)], cells_[static_cast<std::size_t>(b)]);
}

void TCellArray::Move(int from, int to)
{
    CheckIndex(from);
    CheckIndex(to);
    // On A B C D E, moving 1 to 3 rotates positions 1 to 3 left by one and gives A C D B E; moving
    // 3 to 1 rotates them right and gives A D B C E. Equal indexes change nothing.
    if (from < to)
        std::rotate(cells_.begin() + from, cells_.begin() + from + 1, cells_.begin() + to + 1);
    else if (from > to)
        std::rotate(cells_.begin() + to, cells_.begin() + from, cells_.begin() + from + 1);
}

void TCellArray::Delete(int index)
{
    CheckIndex(index);
    cells_.erase(cells_.begin() + index);
}

// ---- shared bitmaps -------------------------------------------------------------

namespace {

// The pictures are drawn here rather than read from files: a few strokes on
// a background whose corner pixel is the transparent colour.
TKestraBitmap Picture(int w, int h, TRgb background, const std::vector<std::string>& rows, TRgb ink)
{
    TKestraBitmap b(w, h);
    b.Fill(background);
    for (std::size_t y = 0; y < rows.size() && static_cast<int>(y) < h; ++y)
        for (std::size_t x = 0; x < rows[y].size() && static_cast<int>(x) < w; ++x)
            if (rows[y][x] == '#') b.SetPixel(static_cast<int>(x), static_cast<int>(y), ink);
    return b;
}

constexpr TRgb kKey = RGBColor(255, 0, 255);

}  // namespace

// Built on first use and kept until the program ends. Nothing is added to the maps after
// construction, so the pointers handed out stay good and cells can hold them without owning.
TBitmapLoader& TBitmapLoader::Instance()
{
    static TBitmapLoader loader;
    return loader;
}

TBitmapLoader::TBitmapLoader()
{
    const auto own = [this](const char* name, TKestraBitmap image, TCellBitmap::TAlign align, bool transparent) {
        TCellBitmap& b = cells_[name];
        b.Own = std::make_shared<TKestraBitmap>(std::move(image));
        b.Align = align;
        b.Transparent = transparent;
    };
    // Sort marks: a small triangle up (ascending) and down (descending).
    own("ST_1",
        Picture(10, 14, kKey, {"", "", "", "", "", "    #", "   ###", "  #####", " #######"}, RGBColor(96, 96, 96)),
        TCellBitmap::alRight, true);
    own("ST_2",
        Picture(10, 14, kKey, {"", "", "", "", "", " #######", "  #####", "   ###", "    #"}, RGBColor(96, 96, 96)),
        TCellBitmap::alRight, true);
    const std::vector<std::string> box{"###########", "#         #", "#         #", "#         #",
                                       "#         #", "#         #", "#         #", "#         #",
                                       "#         #", "#         #", "###########"};
    std::vector<std::string> checked = box;
    // Rows 5 to 8 of the empty box are replaced to put the tick inside the same frame.
    checked[5] = "# #     # #";
    checked[6] = "#  #   #  #";
    checked[7] = "#   # #   #";
    checked[8] = "#    #    #";
    // The box pictures are opaque, so Draw inverts them in a selected cell, which it does not do
    // for transparent ones.
    own("ST_CHECKED", Picture(11, 11, rgbWhite, checked, rgbBlack), TCellBitmap::alCenter, false);
    own("ST_UNCHECKED", Picture(11, 11, rgbWhite, box, rgbBlack), TCellBitmap::alCenter, false);
    own("GREEN_UP",
        Picture(13, 12, rgbWhite, {"", "      #", "     ###", "    #####", "   #######", "  #########"},
                RGBColor(0, 160, 0)),
        TCellBitmap::alLeft, false);
    own("RED_DOWN",
        Picture(13, 12, rgbWhite, {"", "  #########", "   #######", "    #####", "     ###", "      #"},
                RGBColor(200, 0, 0)),
        TCellBitmap::alLeft, false);
    std::vector<std::string> minus = box;
    minus[5] = "#  #####  #";
    std::vector<std::string> plus = minus;
    // Adds the upright stroke in column 5, rows 3 to 7, crossing the bar of the minus in row 5.
    for (int r = 3; r <= 7; ++r)
        plus[static_cast<std::size_t>(r)][5] = '#';
    lists_[0].push_back(Picture(11, 11, kKey, minus, RGBColor(64, 64, 64)));
    lists_[1].push_back(Picture(11, 11, kKey, plus, RGBColor(64, 64, 64)));
    lists_[2].push_back(Picture(11, 11, kKey, {}, rgbBlack));
    const char* listed[] = {"ST_MINUS", "ST_PLUS", "ST_SPACE"};
    for (int i = 0; i < 3; ++i) {
        TCellBitmap& b = cells_[listed[i]];
        // Points at an element of the loader's own array, whose address does not change.
        // ImageIndex has to be set as well, since the default of -1 makes Draw paint nothing.
        b.List = &lists_[static_cast<std::size_t>(i)];
        b.ImageIndex = 0;
        b.Transparent = true;
    }
    // Caption buttons; the background is the colour the panels leave out.
    const TRgb buttonKey = RGBColor(0x40, 0x40, 0x80);
    plain_["BN_CLOSE"] = Picture(11, 11, rgbWhite,
                                 {"", " #       #", "  #     #", "   #   #", "    # #", "     #", "    # #", "   #   #",
                                  "  #     #", " #       #"},
                                 rgbBlack);
    plain_["BN_MAX"] = Picture(11, 11, buttonKey,
                               {"", " #########", " #########", " #       #", " #       #", " #       #", " #       #",
                                " #       #", " #########"},
                               rgbBlack);
    plain_["BN_MIN"] = Picture(11, 11, buttonKey, {"", "", "", "", "", "", "", "", " ######", " ######"}, rgbBlack);
    plain_["BN_NORM"] = Picture(11, 11, buttonKey,
                                {"", "   #######", "   #######", "   #     #", " #######  #", " #######  #",
                                 " #     ####", " #     #", " #######"},
                                rgbBlack);
    plain_["BN_MENU"] =
        Picture(11, 11, buttonKey, {"", "", "", " #########", "  #######", "   #####", "    ###", "     #"}, rgbBlack);
}

const TCellBitmap* TBitmapLoader::CellBitmap(const std::string& name) const
{
    const auto it = cells_.find(name);
    // The null for an unknown name can go straight into TCell::Bitmap, where it means a cell
    // without a picture.
    return it == cells_.end() ? nullptr : &it->second;
}

const TKestraBitmap* TBitmapLoader::PlainBitmap(const std::string& name) const
{
    const auto it = plain_.find(name);
    return it == plain_.end() ? nullptr : &it->second;
}

}  // namespace kestra::components
