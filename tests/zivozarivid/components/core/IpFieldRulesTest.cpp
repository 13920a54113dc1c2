/*
 * Table-driven checks of the rules for typing an IP address into four fields numbered 0 to 3. One
 * function judges a typed character, one caps a field's text at 255, and one decides after a key
 * release whether the caret moves to a neighbouring field. The flags that carry state from one
 * keystroke to the next are passed in by the caller, so the tables can start from any state
 * directly.
 */
#include "zivozarivid/components/core/IpFieldRules.h"

#include <gtest/gtest.h>

namespace kestra::components {
namespace {

TEST(IpFieldRulesTest, TypedCharacters)
{
    struct Case {
        int field;
        char c;
        bool empty, advanced;
        IpCharAction action;
    };
    // A dot in an empty field moves on only while the advanced flag is clear: field 1 gives
    // NextField without it and Drop with it. Field 3 has no successor, so its dot is dropped even
    // with text present.
    const Case cases[] = {
        {0, '7', true, false, IpCharAction::Keep},       {0, '\b', false, false, IpCharAction::Keep},
        {0, 'a', true, false, IpCharAction::Drop},       {2, '-', true, false, IpCharAction::Drop},
        {0, '.', false, false, IpCharAction::NextField}, {1, '.', true, false, IpCharAction::NextField},
        {1, '.', true, true, IpCharAction::Drop},        {1, '.', false, true, IpCharAction::NextField},
        {3, '.', false, false, IpCharAction::Drop},      {3, '9', true, true, IpCharAction::Keep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IpTypedChar(c.field, c.c, c.empty, c.advanced), c.action) << c.field << " " << c.c;
}

TEST(IpFieldRulesTest, LimitTo255)
{
    // A value comes back only when the text has to be replaced; 255 itself, empty text and text
    // with a letter give none.
    EXPECT_EQ(IpFieldLimit("999"), "255");
    EXPECT_EQ(IpFieldLimit("256"), "255");
    EXPECT_FALSE(IpFieldLimit("255").has_value());
    EXPECT_FALSE(IpFieldLimit("").has_value());
    EXPECT_FALSE(IpFieldLimit("1x").has_value());
}

TEST(IpFieldRulesTest, KeyReleaseNavigation)
{
    struct Case {
        int field, caret, length;
        bool edgeBefore;
        IpKey key;
        IpMove move;
        bool edgeAfter;
    };
    const Case cases[] = {
        {0, 3, 3, false, IpKey::Other, IpMove::Next, false},  // third digit
        {0, 3, 3, false, IpKey::Right, IpMove::Stay, true},   // arrow reaching the end
        {0, 3, 3, true, IpKey::Right, IpMove::Next, false},   // arrow at the end
        {0, 1, 1, false, IpKey::Other, IpMove::Stay, true},
        {0, 1, 1, true, IpKey::Other, IpMove::Stay, false},
        {0, 0, 2, true, IpKey::Left, IpMove::Stay, false},  // field 1 has no previous
        {1, 0, 2, false, IpKey::Left, IpMove::Stay, true},
        {1, 0, 2, true, IpKey::Left, IpMove::Previous, false},
        {2, 1, 2, true, IpKey::Left, IpMove::Stay, false},
        {3, 0, 2, false, IpKey::Left, IpMove::Stay, true},
        {3, 0, 2, true, IpKey::Left, IpMove::Previous, false},
        {3, 2, 2, true, IpKey::Right, IpMove::Stay, true},  // field 4 keeps its flag
        {3, 3, 3, false, IpKey::Other, IpMove::Stay, false},
    };
    for (const auto& c : cases) {
        // The call updates the flag through its argument, so a copy is passed and compared
        // afterwards.
        bool edge = c.edgeBefore;
        EXPECT_EQ(IpKeyReleased(c.field, c.caret, c.length, edge, c.key), c.move)
            << c.field << " " << c.caret << " " << c.length;
        EXPECT_EQ(edge, c.edgeAfter) << c.field << " " << c.caret << " " << c.length;
    }
}

}  // namespace
}  // namespace kestra::components
