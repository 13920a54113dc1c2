// Where a box that an event brings stands: over the main window, clear of
// the window the trader works in where there is room, else of its fields,
// else of the field that has his keys; on the screen.
#include <gtest/gtest.h>

#include "platform/ui/AsidePlace.h"

namespace kestra::ui {
namespace {

// The main window at its shipped size on a screen of 1600 by 900, and a box
// of two server lines.
const QRect kMain(0, 0, 1066, 600);
const QRect kScreen(0, 0, 1600, 900);
const QSize kBox(302, 86);

struct Case {
    const char* name;
    AsideSurroundings around;
    QPoint place;
};

const Case kCases[] = {
    {"no window worked in: the middle of the main window", {kMain, kScreen, {}, {}, {}}, {382, 257}},
    {"a form in the middle: the lower right corner, clear of the form",
     {kMain,
      kScreen,
      QRect(300, 150, 450, 300),
      {QRect(383, 222, 203, 21), QRect(383, 264, 203, 21)},
      QRect(383, 264, 203, 21)},
     {764, 514}},
    {"a form over the middle and the lower right: the lower left corner",
     {kMain, kScreen, QRect(310, 150, 756, 450), {}, {}},
     {0, 514}},
    {"a window filling the main window, its fields above: the middle, clear of them",
     {kMain,
      kScreen,
      QRect(0, 60, 1066, 510),
      {QRect(10, 80, 200, 21), QRect(10, 110, 200, 21)},
      QRect(10, 80, 200, 21)},
     {382, 257}},
    {"fields everywhere but the field he types in: clear of that field, over the least of the others",
     {kMain,
      kScreen,
      QRect(0, 60, 1066, 510),
      {QRect(0, 60, 1066, 100), QRect(0, 200, 1066, 100), QRect(0, 300, 1066, 300)},
      QRect(0, 200, 1066, 100)},
     {764, 0}},
    {"the search box has his keys: clear of it",
     {kMain, kScreen, QRect(382, 280, 200, 22), {}, QRect(382, 280, 200, 22)},
     {764, 514}},
    {"a main window partly off the screen: on the screen",
     {QRect(1400, 0, 1066, 600), kScreen, {}, {}, {}},
     {1298, 257}},
};

TEST(AsideBoxPlace, StandsOverTheMainWindowClearOfTheTradersWindow)
{
    for (const Case& c : kCases)
        EXPECT_EQ(AsideBoxPlace(kBox, c.around), c.place) << c.name;
}

// A box of two lines (465 x 100) over a form maximised in a main window of
// 682 x 512, its fields in rows from the top of the form to its bottom,
// where the trader types: no spot is clear of every field. Of the spots
// clear of his field, the upper corners hide the top 4 pixels of two fields
// of the top row (1,600 pixels), the spots beside the form that row whole,
// the middle parts of nine fields; it stands at the upper right, the first
// of the corners.
TEST(AsideBoxPlace, WithNoSpotClearOfTheFieldsItHidesTheLeastOfThem)
{
    AsideSurroundings around{QRect(0, 0, 682, 512), QRect(0, 0, 1024, 768), QRect(0, 50, 682, 462), {}, {}};
    for (int top : {96, 150, 200, 250, 300, 350, 470})
        for (int left : {10, 240, 470})
            around.fields.push_back(QRect(left, top, 200, 21));
    around.focus = QRect(240, 470, 200, 21);
    // A spin box's edit lies inside it: the part they share counts once.
    around.fields.push_back(QRect(480, 96, 180, 21));
    EXPECT_EQ(AsideBoxPlace(QSize(465, 100), around), QPoint(217, 0));
}

}  // namespace
}  // namespace kestra::ui
