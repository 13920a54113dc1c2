// The panel itself: its defaults, title bar and rounded window, size limits,
// minimising and maximising, the place of the hosted frame and the title
// buttons clicked with the mouse.
#include <QRegion>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "platform/Cp1251.h"
#include "tests/zivozarivid/components/panels/PanelHost.h"
#include "zivozarivid/components/ControlHelpers.h"

namespace kestra::components {
namespace {

using ActivePanelTest = PanelHost;

TEST_F(ActivePanelTest, DefaultsAndTitleBar)
{
    TActivePanel* p = Panel(10, 10, 80, 50);
    EXPECT_EQ(p->Title(), W("Заголовок"));
    EXPECT_EQ(p->TitleHeight(), 12);
    EXPECT_EQ(p->ColorActive1(), RGBColor(121, 191, 194));
    EXPECT_EQ(p->ColorInactive2(), RGBColor(16, 78, 86));
    EXPECT_EQ(p->GetAlphaBlend(), 70);
    EXPECT_EQ(p->CanResize, crAllEdges);
    EXPECT_TRUE(p->CanMaximize());
    EXPECT_TRUE(p->IsOpen());
    EXPECT_EQ(p->Tab(), PanelManager().MainTab());

    EXPECT_EQ(p->PointOnButton(15, 5), cbMenu);
    EXPECT_EQ(p->PointOnButton(35, 5), cbMinimize);
    EXPECT_EQ(p->PointOnButton(50, 5), cbMaximize);
    EXPECT_EQ(p->PointOnButton(66, 5), cbClose);
    EXPECT_EQ(p->PointOnButton(25, 5), cbNone);

    // The title bar is drawn in the inactive colours: the close square is
    // filled with colour 2 around its glyph, the gradient runs between.
    p->PrepareTitle();
    const TKestraBitmap& t = p->TitleBitmap();
    EXPECT_EQ(t.Width(), 80);
    EXPECT_EQ(t.Height(), 12);
    EXPECT_EQ(t.Pixel(24, 2), RGBColor(33, 103, 111));
    EXPECT_EQ(t.Pixel(62, 1), RGBColor(16, 78, 86));

    // The rounded window.
    const QRegion mask = p->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(0, 3)));
    EXPECT_TRUE(mask.contains(QPoint(0, 4)));
    EXPECT_TRUE(mask.contains(QPoint(4, 0)));
    EXPECT_TRUE(mask.contains(QPoint(1, 2)));
    EXPECT_FALSE(mask.contains(QPoint(0, 49)));
    EXPECT_TRUE(mask.contains(QPoint(1, 49)));

    // Activating it turns the title to the active colours.
    p->Activate();
    EXPECT_EQ(PanelManager().ActivePanel(), p);
    p->PrepareTitle();
    EXPECT_EQ(p->TitleBitmap().Pixel(62, 1), RGBColor(48, 126, 134));
    // A changed title height lays the buttons out again at the next paint.
    p->SetTitleHeight(20);
    p->PrepareTitle();
    EXPECT_EQ(p->Layout().Menu.Top, 5);
    EXPECT_EQ(p->TitleBitmap().Height(), 20);
}

// Every character 6 pixels wide and 10 high; remembers what was drawn.
class FixedWidthText : public ITextPainter {
public:
    std::pair<int, int> MeasureText(const TKestraFont&, const std::string& text) override
    {
        return {static_cast<int>(text.size()) * 6, 10};
    }
    void DrawText(TKestraBitmap&, const TKestraFont& font, int x, int y, const TRect& clip,
                  const std::string& text) override
    {
        drawn.push_back({text, x, y, clip.Left, clip.Right, font.Color});
    }
    struct Drawn {
        std::string text;
        int x, y, clipLeft, clipRight;
        TRgb color;
        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> drawn;
};

TEST_F(ActivePanelTest, TitleTextAndBody)
{
    TActivePanel* p = Panel(0, 0, 200, 100);
    FixedWidthText text;
    p->SetTextPainter(&text);
    p->SetTitle("Trades");
    p->PrepareTitle();
    // The area runs from 26 to 145: 36 pixels of text centred in 119.
    ASSERT_EQ(text.drawn.size(), 1u);
    EXPECT_EQ(text.drawn[0], (FixedWidthText::Drawn{"Trades", 26 + 41, 1, 26, 145, rgbWhite}));
    // Too long: cut with dots to fit 119 pixels (19 characters).
    p->SetTitle("A rather long title for a narrow panel");
    p->PrepareTitle();
    ASSERT_EQ(text.drawn.size(), 2u);
    EXPECT_EQ(text.drawn[1].text, "A rather long ti...");
    // Narrower than 82 pixels: no text at all.
    p->ChangeWidth(80);
    p->PrepareTitle();
    EXPECT_EQ(text.drawn.size(), 2u);
    p->SetTextPainter(nullptr);

    // The body: a frame in colour 2, one in the face colour, then the body
    // colour, and colour 2 again in the two lower corners.
    p->ChangeWidth(200);
    p->Color = RGBColor(255, 255, 224);
    const QImage image = p->grab().toImage();
    EXPECT_EQ(image.pixel(100, 12), qRgb(16, 78, 86));
    EXPECT_EQ(image.pixel(199, 50), qRgb(16, 78, 86));
    EXPECT_EQ(image.pixel(1, 50), qRgb(240, 240, 240));
    EXPECT_EQ(image.pixel(2, 50), qRgb(240, 240, 240));
    EXPECT_EQ(image.pixel(3, 50), qRgb(255, 255, 224));
    EXPECT_EQ(image.pixel(1, 98), qRgb(16, 78, 86));
    EXPECT_EQ(image.pixel(198, 98), qRgb(16, 78, 86));
}

TEST_F(ActivePanelTest, BroughtToTheFront)
{
    TActivePanel* a = Panel(0, 0, 100, 80);
    TActivePanel* b = Panel(50, 50, 100, 80);
    const auto order = [&] { return GetWinControls(host_->Client()); };
    EXPECT_EQ(order().back(), b);
    a->Activate();
    EXPECT_EQ(order().back(), a);
    a->SetZOrder(false);
    EXPECT_EQ(order().front(), a);
}

TEST_F(ActivePanelTest, SizeLimits)
{
    TActivePanel* p = Panel(0, 0, 150, 100);
    p->SetMinWidth(50);
    EXPECT_EQ(p->MinWidth(), 80);
    p->SetMinWidth(100);
    p->SetMaxWidth(60);
    EXPECT_EQ(p->MaxWidth(), 100);
    EXPECT_EQ(p->width(), 100);
    p->SetMaxWidth(0);
    EXPECT_EQ(p->MaxWidth(), 0);
    EXPECT_EQ(p->width(), 100);
    p->SetMinHeight(120);
    EXPECT_EQ(p->height(), 120);
    p->ChangeBounds(-5, -7, 10, 10);
    EXPECT_EQ(p->geometry(), QRect(0, 0, 100, 120));
    // Without a set maximum the host's client edge limits the width.
    p->ChangeBounds(100, 0, 100, 120);
    EXPECT_EQ(p->GetMaxWidth(), 500);
    int begun = 0, ended = 0;
    p->OnBeginAlign = [&](TActivePanel*) { ++begun; };
    p->OnEndAlign = [&](TActivePanel*) { ++ended; };
    p->ChangeBounds(120, 0, 100, 120);
    EXPECT_EQ(begun + ended, 0);
    p->ChangeWidth(140);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(ActivePanelTest, MinimiseMaximiseRestore)
{
    TActivePanel* p = Panel(40, 30, 300, 200);
    p->SetMinimized(true);
    EXPECT_EQ(p->geometry(), QRect(130, 30, 120, 13));
    p->PrepareTitle();
    EXPECT_EQ(p->Layout().Close.Left, 102);
    p->SetMinimized(false);
    EXPECT_EQ(p->geometry(), QRect(40, 30, 300, 200));

    // Maximised over the host's view, which stops scrolling meanwhile.
    ASSERT_TRUE(host_->AutoScroll());
    p->SetMaximized(true);
    EXPECT_EQ(p->geometry(), QRect(0, 0, host_->viewport()->width(), host_->viewport()->height()));
    EXPECT_FALSE(host_->AutoScroll());
    // Straight from maximised to minimised keeps the rectangle saved before.
    p->SetMinimized(true);
    EXPECT_FALSE(p->IsMaximized());
    EXPECT_TRUE(host_->AutoScroll());
    EXPECT_EQ(p->geometry(), QRect(130, 30, 120, 13));
    p->SetMinimized(false);
    EXPECT_EQ(p->geometry(), QRect(40, 30, 300, 200));

    // A panel beyond the view makes the host scroll.
    p->ChangeBounds(500, 30, 300, 200);
    EXPECT_GT(host_->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ActivePanelTest, HostedFrameFillsTheBody)
{
    auto* p = new TActivePanel(host_->Client());
    auto* frame = new QWidget(p);
    p->Initialize();
    EXPECT_EQ(p->Frame(), frame);
    p->ChangeBounds(0, 0, 200, 100);
    EXPECT_EQ(frame->geometry(), QRect(3, 15, 194, 82));
}

TEST_F(ActivePanelTest, TitleButtonsByMouse)
{
    TActivePanel* p = Panel(50, 50, 200, 120);
    std::vector<std::string> clicks;
    int moved = 0;
    p->OnClickMinimize = [&](TActivePanel* sender) {
        EXPECT_EQ(sender, p);
        clicks.push_back("min");
    };
    p->OnClickMaximize = [&](TActivePanel*) { clicks.push_back("max"); };
    p->OnClickClose = [&](TActivePanel*) { clicks.push_back("close"); };
    p->OnPositionChanged = [&] { ++moved; };
    const TTitleLayout l = CalculateTitleLayout(12, 200, false, true);
    // Maximise (x 166), then restore with the same button.
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(l.Maximize.Left + 3, 5));
    EXPECT_TRUE(p->IsMaximized());
    const TTitleLayout big = CalculateTitleLayout(12, p->width(), false, true);
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(big.Maximize.Left + 3, 5));
    EXPECT_FALSE(p->IsMaximized());
    EXPECT_EQ(p->geometry(), QRect(50, 50, 200, 120));
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(l.Minimize.Left + 3, 5));
    EXPECT_TRUE(p->IsMinimized());
    const TTitleLayout small = CalculateTitleLayout(12, 120, true, true);
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(small.Close.Left + 3, 5));
    EXPECT_TRUE(p->isHidden());
    EXPECT_FALSE(p->IsOpen());
    EXPECT_EQ(clicks, (std::vector<std::string>{"max", "max", "min", "close"}));
    EXPECT_EQ(moved, 3);
    // Activating a closed panel opens and shows it again.
    p->Activate();
    EXPECT_TRUE(p->IsOpen());
    EXPECT_FALSE(p->isHidden());
}

TEST_F(ActivePanelTest, PressingAButtonHoldsTheCursorOnIt)
{
    TActivePanel* p = Panel(50, 50, 200, 120);
    const TTitleLayout l = CalculateTitleLayout(12, 200, false, true);
    p->OnAPMouseMove(l.Close.Left + 2, 4);
    EXPECT_EQ(p->HotButton(), cbClose);
    p->OnAPMouseDown(l.Close.Left + 2, 4);
    EXPECT_TRUE(p->ButtonPressed());
    ASSERT_TRUE(p->CursorArea().has_value());
    EXPECT_EQ(p->CursorArea()->Left, 50 + l.Close.Left);
    EXPECT_EQ(p->CursorArea()->Right, 50 + l.Close.Right);
    // Leaving the square is not possible: the button stays hot and acts.
    p->OnAPMouseMove(10, 60);
    EXPECT_EQ(p->HotButton(), cbClose);
    p->OnAPMouseUp(10, 60);
    EXPECT_TRUE(p->isHidden());
}

}  // namespace
}  // namespace kestra::components
