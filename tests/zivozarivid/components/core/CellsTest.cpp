// Cell styles (the standard ones, overlays, resolution order and its cache)
// and cell painting, checked by the pixels of the buffer.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "tests/zivozarivid/components/core/CellTestSupport.h"

namespace kestra::components {
namespace {

using test::CellTable;

// The grid colour is the one standard styles 0, 1 and 4 give their borders. Magenta fills the
// buffer before painting, so a pixel that still shows it was not painted.
constexpr TRgb kGrid = RGBColor(192, 192, 192);
constexpr TRgb kRed = RGBColor(255, 0, 0);
constexpr TRgb kGreen = RGBColor(0, 255, 0);
constexpr TRgb kBlue = RGBColor(0, 0, 255);
constexpr TRgb kYellow = RGBColor(255, 255, 0);
constexpr TRgb kMagenta = RGBColor(255, 0, 255);

TEST(CellStyleTest, StandardStyles)
{
    // The expected look of one standard style: n is the number given to SetStandard, and left and
    // top stand for the four sides.
    struct Row {
        int n;
        TRgb cell;
        TRgb font;
        int height;
        TRgb left;
        TPenStyle leftStyle;
        TRgb top;
        int fontStyle;
    };
    // Style 2 is the odd one: its left side is clear and in the face colour, its top is black, and
    // its font is one unit taller and underlined. Style 3 has the look of style 0 but with black
    // borders.
    const Row rows[] = {
        {0, rgbWhite, rgbBlack, -11, kGrid, psSolid, kGrid, 0},
        {1, RGBColor(238, 238, 238), rgbBlack, -11, kGrid, psSolid, kGrid, 0},
        {2, rgbBtnFace, rgbWindowText, -12, rgbBtnFace, psClear, rgbBlack, fsUnderline},
        {3, rgbWhite, rgbBlack, -11, rgbBlack, psSolid, rgbBlack, 0},
        {4, RGBColor(182, 202, 234), rgbWhite, -11, kGrid, psSolid, kGrid, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.n);
        // No table is given here, so SetStandard has to work without one to repaint.
        TCellStyleStruct s;
        s.SetStandard(r.n);
        EXPECT_EQ(s.GetCellColor(), r.cell);
        EXPECT_EQ(s.GetFont().Color, r.font);
        EXPECT_EQ(s.GetFont().Height, r.height);
        EXPECT_EQ(s.GetFont().Name, "Tahoma");
        EXPECT_EQ(s.GetFont().Style, r.fontStyle);
        EXPECT_EQ(s.GetSideColor(bsLeft), r.left);
        EXPECT_EQ(s.GetSideStyle(bsLeft), r.leftStyle);
        EXPECT_EQ(s.GetSideColor(bsTop), r.top);
        // With no options named, a standard style laid over another changes nothing. The
        // resolution tests below must therefore set DrawOptions on styles 3 and 4 before those
        // show.
        EXPECT_TRUE(s.DrawOptions.Empty());
    }
}

TEST(CellStyleTest, StandardStyleDoesNotRepaintItsTableAndOtherNumbersChangeNothing)
{
    CellTable table;
    TCellStyleStruct s(&table);
    s.SetStandard(1);
    // CellTable counts a repaint only while autoPaint is on, so zero here also allows for repaint
    // calls made with painting switched off. The next check makes sure the flag is on again
    // afterwards.
    EXPECT_EQ(table.repaints, 0);
    EXPECT_TRUE(table.autoPaint);
    // The standard numbers run from 0 to 4. With 5 the style keeps what SetStandard(1) gave it,
    // the grey of 238.
    s.SetStandard(5);
    EXPECT_EQ(s.GetCellColor(), RGBColor(238, 238, 238));
    s.SetCellColor(kRed);  // an ordinary setter repaints
    EXPECT_EQ(table.repaints, 1);
}

TEST(CellStyleTest, CopyLeavesDrawOptionsAndOverlayTakesOnlyWhatTheyName)
{
    TCellStyleStruct a, b;
    b.SetCellColor(kRed);
    b.SetBorderColor(kBlue);
    // The top gets its own colour after the general one, so b holds both a blue border colour and
    // a green top. The two overlays below tell them apart.
    b.SetSideColor(bsTop, kGreen);
    TKestraFont f;
    f.Name = "Arial";
    f.Color = kYellow;
    f.Height = -20;
    b.SetFont(f);
    // Only three things are named. The font's name and height and the other sides differ in b too,
    // and must not reach a.
    b.DrawOptions = {doCellColor, doBorderColorTop, doFontColor};
    a.Overlay(b);
    EXPECT_EQ(a.GetCellColor(), kRed);
    EXPECT_EQ(a.GetSideColor(bsTop), kGreen);
    // The default of a new style: b's blue general colour is not among the named options.
    EXPECT_EQ(a.GetSideColor(bsLeft), rgbBlack);
    EXPECT_EQ(a.GetFont().Color, kYellow);
    EXPECT_EQ(a.GetFont().Name, "Tahoma");
    EXPECT_EQ(a.GetFont().Height, -11);

    // The second overlay goes on top of the first, so the top that was green is now replaced.
    // Height follows from doFontSize, while the name stays unnamed.
    b.DrawOptions = {doBorderColor, doFontSize};
    a.Overlay(b);
    EXPECT_EQ(a.GetSideColor(bsTop), kBlue);  // the general colour wins over the side's
    EXPECT_EQ(a.GetSideColor(bsRight), kBlue);
    EXPECT_EQ(a.GetFont().Height, -20);

    TCellStyleStruct c;
    c.CopyFrom(b);
    EXPECT_EQ(c.GetCellColor(), kRed);
    EXPECT_EQ(c.GetFont().Name, "Arial");
    // b still names two options at this point. A copy takes the look alone, so using the copy as
    // an overlay needs its own options.
    EXPECT_TRUE(c.DrawOptions.Empty());
}

// Gives each layer of the resolution its own cell colour: user style 1 red, user style 8 green,
// selection blue, cursor yellow. The colour that comes out then names the layer that won. Only
// user style 1 also names a font colour, which shows whether lower layers survive where upper ones
// are silent.
class StyleResolution : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache lies outside the table, so an entry left by an earlier test with the same mask
        // and flags could be handed to this one.
        ResetStyleCache();
        auto& u1 = table.user.UserStyle(1);
        u1.SetCellColor(kRed);
        u1.SetFont(TKestraFont{"Tahoma", -11, kRed, 0});
        // Without these options the overlay would take nothing from the style, whatever its
        // colours are.
        u1.DrawOptions = {doCellColor, doFontColor};
        auto& u8 = table.user.UserStyle(8);
        u8.SetCellColor(kGreen);
        u8.DrawOptions = {doCellColor};
        table.styles[4]->SetCellColor(kBlue);
        table.styles[4]->DrawOptions = {doCellColor};
        table.styles[3]->SetCellColor(kYellow);
        table.styles[3]->DrawOptions = {doCellColor};
        info.Table = &table;
    }
    // Resolves the shared cell for one mask and state. Read the result before calling again: a
    // merged style is held in a cache of one entry, and the next pair may replace what the
    // reference shows.
    const TCellStyleStruct& Resolve(std::uint8_t mask, std::uint8_t state)
    {
        cell.UserMask = mask;
        info.State = state;
        return cell.GetStyle(info);
    }
    CellTable table;
    TCell cell;
    TCellDrawInfo info;
};

TEST_F(StyleResolution, BaseStylesAreReturnedThemselves)
{
    // Addresses are compared, not colours: with nothing to lay over it, the base style is returned
    // without a copy, so a later change to it shows at once.
    EXPECT_EQ(&Resolve(0, 0), table.styles[0].get());
    EXPECT_EQ(&Resolve(0, cfSecondColor), table.styles[1].get());
    // A header ignores everything else: all eight user bits and the cursor are set, and style 2
    // still comes back untouched.
    EXPECT_EQ(&Resolve(0xFF, cfHeader | cfCursor), table.styles[2].get());
}

TEST_F(StyleResolution, UserStylesInMaskOrderThenSelectedThenCursor)
{
    struct Row {
        std::uint8_t mask;
        std::uint8_t state;
        TRgb cell;
        TRgb font;
    };
    // Take mask 0x81: bit 0 lays on style 1, giving a red cell and red font, then bit 7 lays on
    // style 8, which names only the cell colour. The cell ends green and the font stays red.
    const Row rows[] = {
        {0x01, 0, kRed, kRed},
        {0x80, 0, kGreen, rgbBlack},                   // bit 7 is user style 8
        {0x81, 0, kGreen, kRed},                       // 8 over 1
        {0x01, cfSelected, kBlue, kRed},               // selected over the user styles
        {0x01, cfSelected | cfCursor, kYellow, kRed},  // the cursor over everything
        {0x00, cfSecondColor | cfCursor, kYellow, rgbBlack},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.mask) << "/" << int(r.state));
        const TCellStyleStruct& s = Resolve(r.mask, r.state);
        EXPECT_EQ(s.GetCellColor(), r.cell);
        EXPECT_EQ(s.GetFont().Color, r.font);
    }
}

TEST_F(StyleResolution, CursorFrameAndBlackBottom)
{
    // A cursor cell with neither frame flag gets the cursor colour on top and bottom alone. The
    // left and right flags add the sides, so a row of cells can show one frame around them all.
    const TCellStyleStruct& mid = Resolve(0, cfCursor);
    EXPECT_EQ(mid.GetSideColor(bsTop), kRed);
    EXPECT_EQ(mid.GetSideColor(bsBottom), kRed);
    EXPECT_EQ(mid.GetSideColor(bsLeft), kGrid);
    EXPECT_EQ(mid.GetSideColor(bsRight), kGrid);
    const TCellStyleStruct& left = Resolve(0, cfCursor | cfFrameLeft);
    EXPECT_EQ(left.GetSideColor(bsLeft), kRed);
    EXPECT_EQ(left.GetSideColor(bsRight), kGrid);
    EXPECT_EQ(Resolve(0, cfCursor | cfFrameRight).GetSideColor(bsRight), kRed);
    table.cursorBorders = false;
    // The selected flag is added because the border setting is not part of what the cache
    // compares. With the flags of the call before, the red side resolved there would come back.
    EXPECT_EQ(Resolve(0, cfCursor | cfFrameRight | cfSelected).GetSideColor(bsRight), kGrid);
    // Only the bottom is changed, and without the cursor flag.
    const TCellStyleStruct& end = Resolve(0, cfBottomBlack);
    EXPECT_EQ(end.GetSideColor(bsBottom), rgbBlack);
    EXPECT_EQ(end.GetSideColor(bsTop), kGrid);
}

TEST_F(StyleResolution, OneEntryCacheUntilReset)
{
    EXPECT_EQ(Resolve(0x01, 0).GetCellColor(), kRed);
    // Changing a style does not empty the cache, so the result below is still the old red.
    table.user.UserStyle(1).SetCellColor(kMagenta);
    // Same mask and flags: the resolved style is reused.
    EXPECT_EQ(Resolve(0x01, 0).GetCellColor(), kRed);
    // Another pair resolves anew, and so does the first one after it.
    EXPECT_EQ(Resolve(0x01, cfSecondColor).GetCellColor(), kMagenta);
    table.user.UserStyle(1).SetCellColor(kBlue);
    // The new blue stays hidden, since this pair was the last one resolved.
    EXPECT_EQ(Resolve(0x01, cfSecondColor).GetCellColor(), kMagenta);
    // Code that changes a style used in an overlay has to call this before the change can be
    // relied on to show.
    ResetStyleCache();
    EXPECT_EQ(Resolve(0x01, cfSecondColor).GetCellColor(), kBlue);
}

// The cell covers x 10 to 59 and y 10 to 29 of a 200 by 100 buffer, which leaves magenta on all
// sides to show any painting outside it.
class CellPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetStyleCache();
        table.buffer.Fill(kMagenta);
        info.Table = &table;
        info.X = 10;
        info.Y = 10;
        info.Width = 50;
        info.Height = 20;
    }
    TRgb At(int x, int y) const { return table.buffer.Pixel(x, y); }
    CellTable table;
    TCell cell;
    TCellDrawInfo info;
};

TEST_F(CellPaint, BackgroundAndSolidBordersByBorderWidths)
{
    // The borders lie inside the cell's size: the right one is at 10 + 50 - 1 = 59 and the bottom
    // one at 10 + 20 - 1 = 29.
    cell.Draw(info);
    EXPECT_EQ(At(10, 20), kGrid);     // left
    EXPECT_EQ(At(30, 10), kGrid);     // top
    EXPECT_EQ(At(30, 29), kGrid);     // bottom
    EXPECT_EQ(At(59, 20), kGrid);     // right
    EXPECT_EQ(At(30, 20), rgbWhite);  // inside
    EXPECT_EQ(At(60, 20), kMagenta);
    EXPECT_EQ(At(30, 30), kMagenta);

    table.buffer.Fill(kMagenta);
    // A side of width 0 has no border, and the background takes its line.
    info.TopWidth = 0;
    // Three pixels back from the edge at 60 gives columns 57 to 59, so 56 is the last of the
    // background.
    info.RightWidth = 3;
    cell.Draw(info);
    EXPECT_EQ(At(30, 10), rgbWhite);
    EXPECT_EQ(At(57, 20), kGrid);  // a band three pixels wide from the right edge
    EXPECT_EQ(At(56, 20), rgbWhite);
}

TEST_F(CellPaint, TooSmallCellPaintsNothing)
{
    // Two pixels leave no room between a left and a right border of one pixel each, so even the
    // background is left out.
    info.Width = 2;
    cell.Text = "x";
    cell.Draw(info);
    for (int x = 8; x < 14; ++x)
        EXPECT_EQ(At(x, 15), kMagenta);
    // The width is put back so that the height alone is what stops this second drawing.
    info.Width = 50;
    info.Height = 2;
    cell.Draw(info);
    EXPECT_EQ(At(30, 10), kMagenta);
    // The list covers both drawings, as it is not cleared between them.
    EXPECT_TRUE(table.text.drawn.empty());
}

TEST_F(CellPaint, CursorBorderColourAndDottedAndClearSides)
{
    // The bottom takes the table's cursor border colour though the cell itself has no cursor flag.
    info.State = cfBottomCursorColor;
    cell.Draw(info);
    EXPECT_EQ(At(30, 29), kRed);

    table.buffer.Fill(kMagenta);
    info.State = 0;
    // The style is changed in place without a cache reset. That works because a cell with no
    // overlays uses style 0 itself.
    table.styles[0]->SetSideStyle(bsLeft, psDot);
    table.styles[0]->SetSideStyle(bsTop, psClear);
    cell.Draw(info);
    // The dots are counted from the cell's top: rows 10 to 12 are on, 13 to 15 off, and 16 starts
    // the next three.
    EXPECT_EQ(At(10, 10), kGrid);  // three on
    EXPECT_EQ(At(10, 12), kGrid);
    EXPECT_EQ(At(10, 13), rgbWhite);  // three off
    EXPECT_EQ(At(10, 16), kGrid);
    EXPECT_EQ(At(30, 10), rgbWhite);  // a clear top leaves the background
}

TEST_F(CellPaint, TextPlacementByAlignment)
{
    info.X = 10;
    info.Width = 100;
    cell.Text = "abc";  // 18 pixels wide
    struct Row {
        TCellAlign align;
        int x;
    };
    // Inside the borders there are 98 pixels. Left is 10 + 1 + 2 = 13, right is 88, so the text
    // ends two pixels short of the room plus its border, and centre is 10 + 40 + 1 = 51.
    const Row rows[] = {{caLeft, 13}, {caRight, 10 + 98 - 18 - 2}, {caCenter, 10 + (98 - 18) / 2 + 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.align);
        // The painter adds to this list at each call, so without clearing it the size check would
        // fail on the second row.
        table.text.drawn.clear();
        table.buffer.Fill(kMagenta);
        info.Align = r.align;
        cell.Draw(info);
        ASSERT_EQ(table.text.drawn.size(), 1u);
        EXPECT_EQ(table.text.drawn[0].X, r.x);
        // The room is 18 high and the text 10, which puts it at y 15. Row 16, read below,
        // therefore crosses the text block.
        EXPECT_EQ(table.text.drawn[0].Y, 10 + 1 + (18 - 10) / 2);
        EXPECT_EQ(table.text.drawn[0].Clip.Left, 10 + 1 + 2 - 1);
        EXPECT_EQ(At(r.x, 16), rgbBlack);
        // The block covers 18 columns from r.x, so the pixels just before and just after it must
        // be background.
        EXPECT_EQ(At(r.x - 1, 16), rgbWhite);
        EXPECT_EQ(At(r.x + 18, 16), rgbWhite);
    }
}

TEST_F(CellPaint, ATextWiderThanItsCellIsDrawnFromTheLeftAsFarAsTheCellShows)
{
    // 100,000 letters of 6 pixels in a 100-pixel cell, in every alignment:
    // drawn from the cell's left, clipped at its right, as a short text too
    // wide for the cell is; only the letters up to the cell's width and a
    // few more are measured and drawn.
    info.X = 10;
    info.Width = 100;
    // The two different letters in front show that the text is cut at its end and not at its
    // start, even when aligned right or centred.
    cell.Text = "ab" + std::string(100000 - 2, 'c');
    for (TCellAlign align : {caLeft, caRight, caCenter}) {
        SCOPED_TRACE(align);
        table.text.drawn.clear();
        table.buffer.Fill(kMagenta);
        info.Align = align;
        cell.Draw(info);
        ASSERT_EQ(table.text.drawn.size(), 1u);
        const auto& d = table.text.drawn[0];
        EXPECT_EQ(d.X, 13);
        EXPECT_EQ(d.Clip.Left, 10 + 1 + 2 - 1);
        // This is 107, and the clip's right is not painted itself: 106 is the last text pixel.
        EXPECT_EQ(d.Clip.Right, 10 + 1 + 2 + 98 - 4);
        EXPECT_EQ(d.Text.substr(0, 3), "abc");
        EXPECT_LE(d.Text.size(), 98u + 1 + 8);
        // The cut must not show. From 13 to 107 there are 94 pixels, so at least 16 letters of 6
        // have to be drawn.
        EXPECT_GT(static_cast<int>(d.Text.size()) * 6, d.Clip.Right - d.X);
        EXPECT_EQ(At(106, 16), rgbBlack);  // the text reaches the clip
        EXPECT_EQ(At(107, 16), rgbWhite);
    }
}

// Characters that take no room (soft hyphens, line feeds, carriage
// returns) cost what letters do: a cell measures and draws no more of them
// than its room has pixels, and a few drawn past the clip.
TEST_F(CellPaint, ACellOfCharactersThatTakeNoRoomCostsWhatItsCellShows)
{
    info.X = 10;
    info.Width = 100;
    for (const char none : {'\xAD', '\n', '\r'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(none)));
        // Such characters add nothing to the width, so a cut made by measured width alone would
        // never be reached. The number of characters has to be limited too.
        table.text.takesNoRoom = none;
        // The run stands alone, before letters and after them, so neither end of the text can be
        // what stops the measuring.
        for (const std::string& text :
             {std::string(1000000, none), std::string(1000000, none) + "abc", "ab" + std::string(1000000, none)}) {
            table.text.drawn.clear();
            table.text.measures = 0;
            table.text.longestMeasured = 0;
            cell.Text = text;
            cell.Draw(info);
            ASSERT_EQ(table.text.drawn.size(), 1u);
            // The room is the cell less its borders: 98 pixels, 99 characters.
            EXPECT_LE(table.text.drawn[0].Text.size(), 99u + 8);
            EXPECT_EQ(table.text.drawn[0].Text.substr(0, 2), text.substr(0, 2));
            EXPECT_LE(table.text.longestMeasured, 99u + 8);
            // The start once, the drawn text once, and the fake's drawing once.
            EXPECT_LE(table.text.measures, 3);
        }
    }
    // As many as the room shows are measured and drawn whole.
    table.text.drawn.clear();
    cell.Text = std::string(99, '\xAD');
    cell.Draw(info);
    ASSERT_EQ(table.text.drawn.size(), 1u);
    EXPECT_EQ(table.text.drawn[0].Text, cell.Text);
}

// A number column's long text is grouped in threes from its separator, or
// its end, as a short one is, but only as far as the cell shows it: a cell
// of 2^24 digits costs what a short one does.
TEST_F(CellPaint, ALongTextInAGroupedCellIsGroupedAsFarAsTheCellShows)
{
    info.X = 10;
    info.Width = 100;
    info.GroupDigits = true;
    // The size of the first group depends on how many digits stand before the separator, which may
    // lie millions of characters beyond the cut. 2^24 - 1 divides by three, so it starts with a
    // full group, and one digit more than 2^24 leaves two. In the last case the separator is near:
    // its 14 digits are grouped as 12 345 678 901 234, and the digits after it are not grouped.
    const struct {
        std::string text;
        std::string start;  // the grouped text's start as the cell shows it
    } cases[] = {
        // 16,777,216 digits: the first group of one digit (16,777,216 = 3 x 5,592,405 + 1).
        {std::string(1 << 24, '7'), "7 777 777 777 777"},
        {std::string((1 << 24) - 1, '7'), "777 777 777 777"},
        {std::string((1 << 24) + 1, '7') + ".25", "77 777 777 777"},
        {"12345678901234.5" + std::string(1 << 24, '0'), "12 345 678 901 234.500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        table.text.drawn.clear();
        table.text.longestMeasured = 0;
        cell.Text = c.text;
        cell.Draw(info);
        ASSERT_EQ(table.text.drawn.size(), 1u);
        const std::string& drawn = table.text.drawn[0].Text;
        EXPECT_EQ(drawn.substr(0, c.start.size()), c.start);
        EXPECT_LE(drawn.size(), 99u + 8);
        // The cut text must still fill the 98 pixels, which takes at least 17 characters with the
        // spaces counted.
        EXPECT_GT(static_cast<int>(drawn.size()) * 6, 98);
        EXPECT_LE(table.text.longestMeasured, 99u + 8);
    }
}

TEST_F(CellPaint, GroupedDigits)
{
    cell.Text = "1234567.25";
    info.GroupDigits = true;
    cell.Draw(info);
    // Grouping belongs to the drawing and leaves the cell's text alone, so the second drawing
    // shows the digits as they were set.
    info.GroupDigits = false;
    cell.Draw(info);
    ASSERT_EQ(table.text.drawn.size(), 2u);
    EXPECT_EQ(table.text.drawn[0].Text, "1 234 567.25");
    EXPECT_EQ(table.text.drawn[1].Text, "1234567.25");
}

TEST_F(CellPaint, BitmapBesideTheTextAndInvertedWhenSelected)
{
    info.X = 0;
    info.Y = 0;
    info.Width = 100;
    info.Align = caLeft;
    cell.Bitmap = TBitmapLoader::Instance().CellBitmap("GREEN_UP");
    // Stops the test on an unknown picture name, since the checks below read through the pointer.
    ASSERT_NE(cell.Bitmap, nullptr);
    cell.Text = "ab";
    cell.Draw(info);
    // 13 x 12 picture at (1 + 2, 1 + 3): its top line is background.
    EXPECT_EQ(At(3, 4), rgbWhite);
    EXPECT_EQ(At(9, 5), RGBColor(0, 160, 0));  // the arrow's point
    EXPECT_EQ(cell.Bitmap->PaintedX(), 3);
    EXPECT_EQ(cell.Bitmap->PaintedWidth(), 13);
    ASSERT_EQ(table.text.drawn.size(), 1u);
    // The text's room begins after the picture: columns 3 to 15, then a gap of two, with the clip
    // one pixel before the text at 17.
    EXPECT_EQ(table.text.drawn[0].Clip.Left, 3 + 13 + 2 - 1);
    EXPECT_EQ(table.text.drawn[0].Clip.Right, 100 - 1 - 2);

    // With no options the selected style changes no colours, so what differs below comes from the
    // inversion alone.
    table.styles[4]->DrawOptions = {};
    info.State = cfSelected;
    cell.Draw(info);
    EXPECT_EQ(At(3, 4), rgbBlack);
    // Each channel is taken from 255: green (0, 160, 0) becomes (255, 95, 255), and the white
    // background becomes black.
    EXPECT_EQ(At(9, 5), RGBColor(255, 95, 255));
}

TEST_F(CellPaint, CentredBitmapWithCentredTextShowsNoText)
{
    info.Align = caCenter;
    cell.Bitmap = TBitmapLoader::Instance().CellBitmap("ST_CHECKED");
    cell.Text = "abc";
    cell.Draw(info);
    EXPECT_TRUE(table.text.drawn.empty());
    // The 11-pixel box centred in the inner 48: 18 pixels in from x + 1.
    EXPECT_EQ(cell.Bitmap->PaintedX(), 29);
    EXPECT_EQ(At(cell.Bitmap->PaintedX(), 10 + 1 + 5), rgbBlack);
    info.Align = caRight;
    cell.Draw(info);
    // The list was never cleared, so one entry also confirms that the centred drawing added none.
    // With another alignment the same picture and text appear together.
    EXPECT_EQ(table.text.drawn.size(), 1u);
}

TEST(CellArrayTest, Messages)
{
    TCellArray a;
    a.SetCellsCount(3);
    try {
        // Caught by hand because the wording is checked as well as the type. FAIL leaves the test
        // if nothing is thrown.
        a.SetCellsCount(-1);
        FAIL();
    } catch (const EInfoTableExcept& e) {
        EXPECT_STREQ(e.what(), "TCellArray::SetCellsCount(Value = -1)");
    }
    try {
        // The total of 3 in this message also shows that the refused count of -1 left the array as
        // it was.
        a.CheckIndex(5);
        FAIL();
    } catch (const EInfoTableExcept& e) {
        EXPECT_EQ(e.what(), W("Неправильное обращение к ячейке (TCell) по индексу 5. Всего ячеек: 3."));
    }
    EXPECT_NO_THROW(a.CheckIndex(2));
}

TEST(CellArrayTest, SwapMoveDeleteGrow)
{
    TCellArray a;
    a.SetCellsCount(4);
    for (int i = 0; i < 4; ++i)
        a.Cell(i).Text = std::string(1, static_cast<char>('a' + i));
    // Joins the cells' texts into one string, with a dot for an empty cell, so each step can be
    // compared at a glance.
    const auto texts = [&] {
        std::string s;
        for (int i = 0; i < a.Count(); ++i)
            s += a.Cell(i).Text.empty() ? "." : a.Cell(i).Text;
        return s;
    };
    a.Swap(0, 3);
    EXPECT_EQ(texts(), "dbca");
    // Move takes the cell out and puts it in at the given index, shifting those between: d goes
    // from 0 to 2 and b and c step left. Swap, above, leaves the others in place.
    a.Move(0, 2);
    EXPECT_EQ(texts(), "bcda");
    a.Move(3, 0);
    EXPECT_EQ(texts(), "abcd");
    a.Delete(1);
    EXPECT_EQ(texts(), "acd");
    // Growing keeps the cells there are and adds empty ones at the end.
    a.SetCellsCount(5);
    EXPECT_EQ(texts(), "acd..");
    // Both ends are included, and the cells stay: only their texts go.
    a.ClearTexts(0, 1);
    EXPECT_EQ(texts(), "..d..");
}

TEST(KestraBitmapTest, SizeIsRememberedAndResizeWaitsForItsEnd)
{
    TKestraBitmap b;
    // The result tells whether the size changed, so asking for the same size again gives false.
    EXPECT_TRUE(b.SetSize(5, 3));
    EXPECT_FALSE(b.SetSize(5, 3));
    EXPECT_EQ(b.Stride(), 16);  // 15 bytes padded to 16
    b.SetPixel(4, 2, kRed);
    EXPECT_EQ(b.Pixel(4, 2), kRed);
    EXPECT_EQ(b.Line(2)[4 * 3], 0);  // blue, green, red
    EXPECT_EQ(b.Line(2)[4 * 3 + 2], 255);
    b.BeginResize();
    EXPECT_TRUE(b.SetSize(8, 8));
    // Until EndResize the old 5 by 3 pixels are still the ones read, so the pixel checked has to
    // lie inside them.
    EXPECT_EQ(b.Pixel(4, 2), kRed);  // not made anew yet
    b.EndResize();
    // The old picture is not carried over; a resized bitmap starts black and has to be painted
    // again.
    EXPECT_EQ(b.Pixel(4, 2), rgbBlack);
    b.SetPixel(7, 7, kRed);
    EXPECT_EQ(b.Pixel(7, 7), kRed);
}

}  // namespace
}  // namespace kestra::components
