// What the table paints: cells and their arrays, cell styles with the eight
// user styles a cell's mask lays over them, the small state bitmaps of cells
// and how a cell is painted into the table's 24-bit buffer. Text drawing is
// the only part left to the window layer (ITextPainter); the layout of a cell
// (bands, bitmap offsets, text position) is decided here.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zivozarivid/components/core/KestraBitmap.h"
#include "zivozarivid/components/core/ObjArray.h"

namespace kestra::components {

// The attributes a user style imposes when it is laid over another style.
enum EnumDrawOptions : int {
    doBorderColor = 0,
    doBorderColorBottom,
    doBorderColorLeft,
    doBorderColorRight,
    doBorderColorTop,
    doBorderStyle,
    doBorderStyleBottom,
    doBorderStyleLeft,
    doBorderStyleRight,
    doBorderStyleTop,
    doCellColor,
    doFontColor,
    doFontName,
    doFontSize,
    doFontStyle,
};

// A set of EnumDrawOptions.
class TDrawOptions {
public:
    TDrawOptions() = default;
    TDrawOptions(std::initializer_list<EnumDrawOptions> options)
    {
        for (EnumDrawOptions o : options)
            Include(o);
    }
    bool Contains(EnumDrawOptions o) const { return (bits_ >> o) & 1u; }
    void Include(EnumDrawOptions o) { bits_ = static_cast<std::uint16_t>(bits_ | (1u << o)); }
    void Exclude(EnumDrawOptions o) { bits_ = static_cast<std::uint16_t>(bits_ & ~(1u << o)); }
    bool Empty() const { return bits_ == 0; }
    bool operator==(const TDrawOptions&) const = default;

private:
    std::uint16_t bits_ = 0;
};

enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TKestraFont {
    std::string Name = "Tahoma";  // Windows-1251
    int Height = -11;             // negative: character height in pixels
    TRgb Color = rgbWindowText;
    int Style = 0;  // TFontStyle bits
    bool operator==(const TKestraFont&) const = default;
};

// Draws Windows-1251 text into the buffer: the window layer's fonts.
class ITextPainter {
public:
    virtual ~ITextPainter() = default;
    // Width and height of the text in the font, in pixels.
    virtual std::pair<int, int> MeasureText(const TKestraFont& font, const std::string& text) = 0;
    // The text's top left at (x, y), in the font's colour, nothing outside clip.
    virtual void DrawText(TKestraBitmap& target, const TKestraFont& font, int x, int y, const TRect& clip,
                          const std::string& text) = 0;
};

class TCellStyleStruct;
class TUserStylesStruct;

// What cells and styles need of the table that owns them.
class ICellTable {
public:
    // 0 to 4: StyleStandart1, StyleStandart2, StyleCol, StyleCursor, StyleSelected.
    virtual const TCellStyleStruct& GetCellStyles(int n) const = 0;
    virtual const TUserStylesStruct& GetUserStyles() const = 0;
    virtual bool GetShowCursorBorders() const = 0;
    virtual TRgb GetCursorBorderColor() const = 0;
    virtual TKestraBitmap& GetBuffer() = 0;
    virtual ITextPainter& GetTextPainter() = 0;
    // Repainting, as a style change asks for it.
    virtual void RePaint() = 0;
    virtual bool GetAutoPaint() const = 0;
    virtual void SetAutoPaint(bool on) = 0;

protected:
    ~ICellTable() = default;
};

enum TBorderSide : int { bsLeft = 0, bsRight = 1, bsTop = 2, bsBottom = 3 };

// The look of a cell: four borders, font, cell colour and the options that
// say what it imposes as a user style. A style owned by a table repaints it
// when an attribute changes.
class TCellStyleStruct {
public:
    explicit TCellStyleStruct(ICellTable* owner = nullptr) : owner_(owner) {}
    TCellStyleStruct(const TCellStyleStruct&) = delete;
    TCellStyleStruct& operator=(const TCellStyleStruct&) = delete;

    // The predefined styles 0 to 4; other numbers change nothing. The owning
    // table does not repaint meanwhile.
    void SetStandard(int n);
    // Borders, cell colour and font; not the draw options; no repaint.
    void CopyFrom(const TCellStyleStruct& other);
    // The attributes that other's draw options select.
    void Overlay(const TCellStyleStruct& other);
    void Changed();

    TRgb GetCellColor() const { return cellColor_; }
    const TKestraFont& GetFont() const { return font_; }
    TRgb GetBorderColor() const { return borderColor_; }
    TPenStyle GetBorderStyle() const { return borderStyle_; }
    TRgb GetSideColor(TBorderSide s) const { return sideColor_[s]; }
    TPenStyle GetSideStyle(TBorderSide s) const { return sideStyle_[s]; }

    void SetCellColor(TRgb c);
    void SetFont(const TKestraFont& f);
    // Also every side's colour / style.
    void SetBorderColor(TRgb c);
    void SetBorderStyle(TPenStyle s);
    void SetSideColor(TBorderSide side, TRgb c);
    void SetSideStyle(TBorderSide side, TPenStyle s);

    // Read and written directly, without a repaint.
    TDrawOptions DrawOptions;

private:
    ICellTable* owner_;
    std::array<TRgb, 4> sideColor_{rgbBlack, rgbBlack, rgbBlack, rgbBlack};
    std::array<TPenStyle, 4> sideStyle_{psSolid, psSolid, psSolid, psSolid};
    TKestraFont font_;
    TRgb borderColor_ = rgbBlack;
    TPenStyle borderStyle_ = psSolid;
    TRgb cellColor_ = rgbWhite;
};

// The eight user styles; bit i of a cell's mask applies UserStyle(i + 1).
class TUserStylesStruct {
public:
    explicit TUserStylesStruct(ICellTable* owner = nullptr);
    // 1 to 8.
    TCellStyleStruct& UserStyle(int n) { return *styles_.at(static_cast<std::size_t>(n - 1)); }
    const TCellStyleStruct& UserStyle(int n) const { return *styles_.at(static_cast<std::size_t>(n - 1)); }
    // Copies the given style into user style n (CopyFrom).
    void SetUserStyle(int n, const TCellStyleStruct& style) { UserStyle(n).CopyFrom(style); }
    // All eight, draw options included.
    void Assign(const TUserStylesStruct& other);

private:
    std::array<std::unique_ptr<TCellStyleStruct>, 8> styles_;
};

// State flags of a cell being painted.
enum TCellState : std::uint8_t {
    cfSecondColor = 0x01,
    cfHeader = 0x02,
    cfCursor = 0x04,
    cfSelected = 0x08,
    cfFrameLeft = 0x10,
    cfFrameRight = 0x20,
    cfBottomBlack = 0x40,
    cfBottomCursorColor = 0x80,
};

struct TCellDrawInfo {
    ICellTable* Table = nullptr;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    TCellAlign Align = caLeft;
    std::uint8_t LeftWidth = 1;
    std::uint8_t RightWidth = 1;
    std::uint8_t TopWidth = 1;
    std::uint8_t BottomWidth = 1;
    std::uint8_t State = 0;
    bool GroupDigits = false;  // the text goes through SeparateThousands
};

// A small state picture of a cell: its own image or an entry of an image list.
class TCellBitmap {
public:
    enum TAlign : int { alLeft = 0, alRight = 1, alCenter = 2 };

    std::shared_ptr<TKestraBitmap> Own;
    const std::vector<TKestraBitmap>* List = nullptr;
    int ImageIndex = -1;
    bool Stretch = false;
    TAlign Align = alLeft;
    // The colour of pixel (0, 0) is left out when set.
    bool Transparent = false;

    // Paints within (x, y, width, height); remembers where it went.
    void Draw(TKestraBitmap* canvas, int x, int y, int width, int height, bool invert) const;
    int PaintedX() const { return paintedX_; }
    int PaintedWidth() const { return paintedWidth_; }

private:
    mutable int paintedX_ = 0;
    mutable int paintedWidth_ = 0;
};

struct TCell {
    std::string Text;                     // Windows-1251
    const TCellBitmap* Bitmap = nullptr;  // shared, not owned
    std::uint8_t UserMask = 0;

    // The effective style for the draw info.
    const TCellStyleStruct& GetStyle(const TCellDrawInfo& info) const;
    // Paints into the canvas, or into the table's buffer when it is null.
    void Draw(const TCellDrawInfo& info, TKestraBitmap* canvas = nullptr) const;
};

// Invalidates the one-entry cache of TCell::GetStyle; a table calls it at the
// start of every paint.
void ResetStyleCache();

// Fills (x, y, width, height) of the cell, a negative size measured back from
// (x, y), the size clamped to the cell's.
void FillCellPart(TKestraBitmap& canvas, const TCellDrawInfo& cell, int x, int y, int width, int height, TRgb color);

class TCellArray {
public:
    int Count() const { return static_cast<int>(cells_.size()); }
    // Throws EInfoTableExcept for a negative count.
    void SetCellsCount(int n);
    // Throws EInfoTableExcept for an index outside the cells.
    void CheckIndex(int index) const;
    TCell& Cell(int index)
    {
        CheckIndex(index);
        return cells_[static_cast<std::size_t>(index)];
    }
    const TCell& Cell(int index) const
    {
        CheckIndex(index);
        return cells_[static_cast<std::size_t>(index)];
    }
    // Empties the texts of cells first to last.
    void ClearTexts(int first, int last);
    void Swap(int a, int b);
    // The cell at from goes to to; the cells between shift by one.
    void Move(int from, int to);
    void Delete(int index);

private:
    std::vector<TCell> cells_;
};

// The shared bitmaps of the process: the cell state pictures, the three lists
// and the plain caption-button pictures.
class TBitmapLoader {
public:
    static TBitmapLoader& Instance();
    // "ST_1", "ST_2", "ST_CHECKED", "ST_UNCHECKED", "GREEN_UP", "RED_DOWN",
    // "ST_MINUS", "ST_PLUS", "ST_SPACE"; null for other names.
    const TCellBitmap* CellBitmap(const std::string& name) const;
    // "BN_CLOSE", "BN_MAX", "BN_MIN", "BN_NORM", "BN_MENU".
    const TKestraBitmap* PlainBitmap(const std::string& name) const;
    const std::vector<TKestraBitmap>& List(int n) const { return lists_.at(static_cast<std::size_t>(n)); }

private:
    TBitmapLoader();
    std::map<std::string, TCellBitmap> cells_;
    std::array<std::vector<TKestraBitmap>, 3> lists_;
    std::map<std::string, TKestraBitmap> plain_;
};

}  // namespace kestra::components
