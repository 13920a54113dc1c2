/*
 * Drives a FloatEditModel without a window: keys, pastes, cuts, deletes, up and down clicks and
 * direct values go in, and the shown text, caret, value or return value is compared with the
 * expected one. Two tests run tables of cases with a fresh model for each row. The others take one
 * model through a sequence, so a later check rests on the state that earlier calls left. Settings
 * such as decimals and limits go in before the input they are meant to govern, and a new case has
 * to keep that order.
 */
#include "zivozarivid/components/core/FloatEditModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestra::components {
namespace {

// A selLength of 0 means a bare caret. {"5.0", 2, 1} selects the last zero, so a typed 7 replaces
// it and gives "5.7".
struct Start {
    const char* text;
    int caret;
    int selLength;
};

// Puts a text into the edit as the program shows it and places the caret.
void Prepare(FloatEditModel& m, const Start& s)
{
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only Prepare: the
    // calling test still goes on. The text goes in first because the caret and the length count
    // its characters.
    ASSERT_TRUE(m.SetStringValue(s.text, 0));
    m.SetSelection(s.caret, s.selLength);
}

struct TypingCase {
    const char* name;
    int digits;
    bool zeroPart;
    Start start;
    const char* keys;  // typed one after another; \b is Backspace
    const char* text;
    int caret;
};

TEST(FloatEditModelTest, TypingPipeline)
{
    // Each row's text and caret are those after its last key. With two decimals, "123" typed into
    // "0.00" after the zero passes through "1.00" and "12.00" to "123.00", the caret ending at 3.
    const std::vector<TypingCase> cases = {
        {"lone zero replaced", 1, true, {"0.0", 1, 0}, "5", "5.0", 1},
        {"decimals full blocks digits", 1, true, {"5.0", 3, 0}, "7", "5.0", 3},
        {"decimal after point", 1, true, {"5.0", 2, 1}, "7", "5.7", 3},
        {"lone minus ignored", 1, true, {"5.0", 0, 0}, "-", "5.0", 0},
        {"letters dropped", 1, true, {"5.0", 1, 0}, "a x", "5.0", 1},
        {"digits typed in a row", 2, true, {"0.00", 1, 0}, "123", "123.00", 3},
        {"comma in place of the point", 2, true, {"1.50", 1, 1}, ",", "1.50", 2},
        {"second point rejected", 2, true, {"1.50", 1, 0}, ".", "1.50", 1},
        {"backspace over the point moves only", 1, true, {"5.7", 2, 0}, "\b", "5.7", 1},
        {"backspace of last integer digit", 1, true, {"5.7", 1, 0}, "\b", "0.7", 1},
        {"backspace with decimals full", 1, true, {"5.7", 3, 0}, "\b", "5.0", 3},
        {"typing over a selection", 1, true, {"12.5", 0, 4}, "8", "8.0", 1},
        {"whole numbers", 0, true, {"0", 1, 0}, "42", "42", 2},
        {"zero part off", 3, false, {"0.0", 1, 0}, "2", "2.0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FloatEditModel m;
        // Decimals and zero part come before the start text, since changing them can rewrite a
        // text already shown.
        m.SetDigits(c.digits);
        m.SetZeroPart(c.zeroPart);
        Prepare(m, c.start);
        for (const char* k = c.keys; *k; ++k)
            m.TypeChar(*k);
        EXPECT_EQ(m.Text(), c.text);
        EXPECT_EQ(m.Caret(), c.caret);
    }
}

struct PasteCase {
    const char* name;
    char separator;
    int digits;
    const char* pasted;  // over the whole text
    const char* text;
    bool accepted;
};

TEST(FloatEditModelTest, PasteOverWholeText)
{
    // A refused paste has to leave "7.0" standing. 0.25 is exact in binary and so a true tie,
    // which goes to the even digit, 0.2. The sign of "-.00" is dropped, and an empty paste counts
    // as zero.
    const std::vector<PasteCase> cases = {
        {"minus point five", '.', 1, "-.5", "-0.5", true},
        {"comma on a point system", '.', 2, "1,25", "1.25", true},
        {"point on a comma system", ',', 2, "1.25", "1.25", true},
        {"rounding half to even", '.', 1, "0.25", "0.2", true},
        {"rounding up", '.', 1, "2.76", "2.8", true},
        {"junk rejected", '.', 1, "12abc", "7.0", false},
        {"two separators rejected", '.', 1, "1.2.3", "7.0", false},
        {"minus inside rejected", '.', 1, "1-2", "7.0", false},
        {"negative zero", '.', 1, "-.00", "0.0", true},
        {"empty", '.', 1, "", "0.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FloatEditModel m(c.separator);
        m.SetDigits(c.digits);
        m.SetValue(7);
        // The length is taken from the text because it varies with the decimals: "7.0" has three
        // characters, "7.00" four.
        m.SetSelection(0, static_cast<int>(m.Text().size()));
        EXPECT_EQ(m.TryPasteString(c.pasted), c.accepted);
        EXPECT_EQ(m.Text(), c.text);
    }
}

TEST(FloatEditModelTest, LimitsClampAndPutCaretAtStart)
{
    FloatEditModel m;
    m.SetMaxValue(10);
    m.SetUseMaxValue(true);
    m.SetMinValue(-2);
    m.SetUseMinValue(true);
    Prepare(m, {"1.0", 1, 0});
    // The 5 lands behind the 1 and makes 15.0, which is over the maximum of 10, so the text
    // becomes "10.0" and the caret goes to 0.
    m.TypeChar('5');
    EXPECT_EQ(m.Text(), "10.0");
    EXPECT_EQ(m.Caret(), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(m.GetValue()), 10.0);

    EXPECT_TRUE(m.UpClick());
    EXPECT_EQ(m.Text(), "10.0");  // up at the upper bound stays there
    m.SetValue(-1.5);
    // One step down from -1.5 would be -2.5, so the lower bound stops it at -2.0. The click still
    // returns true.
    EXPECT_TRUE(m.DownClick());
    EXPECT_EQ(m.Text(), "-2.0");
    EXPECT_TRUE(m.DownClick());
    EXPECT_EQ(m.Text(), "-2.0");
    EXPECT_TRUE(m.UpClick());
    EXPECT_EQ(m.Text(), "-1.0");
}

TEST(FloatEditModelTest, ZeroPartOffCutsTrailingZeros)
{
    FloatEditModel m;
    m.SetDigits(3);
    m.SetZeroPart(false);
    m.SetValue(2.5);
    EXPECT_EQ(m.Text(), "2.5");
    m.SetValue(2);
    // One decimal stays even when all of them are zeros: "2.000" is cut to "2.0", not to "2".
    EXPECT_EQ(m.Text(), "2.0");
    m.SetZeroPart(true);
    EXPECT_EQ(m.Text(), "2.000");
}

TEST(FloatEditModelTest, OnChangeOnlyForRealChanges)
{
    FloatEditModel m;
    m.SetDigits(2);
    int changes = 0;
    m.OnChange = [&] { ++changes; };
    m.SetValue(1.25);
    EXPECT_EQ(changes, 1);
    m.SetValue(1.25);  // the same number again
    // The whole "1.25" is selected, so the paste replaces it with the same number and must not
    // count as a change.
    m.SetSelection(0, 4);
    m.TryPasteString("1.25");
    EXPECT_EQ(changes, 1);
    m.SetValue(1.251);  // below a hundredth: rounds back to 1.25
    EXPECT_EQ(changes, 1);
    m.SetValue(1.26);
    EXPECT_EQ(changes, 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(m.GetValue()), 1.26);
}

TEST(FloatEditModelTest, DeleteJumpsOverPoint)
{
    FloatEditModel m;
    m.SetDigits(2);
    Prepare(m, {"12.34", 2, 0});
    // At the point the first delete only steps the caret from 2 to 3. The second removes the 3,
    // the 4 moves up and a zero fills the gap: "12.40".
    m.ForwardDelete();
    EXPECT_EQ(m.Text(), "12.34");
    EXPECT_EQ(m.Caret(), 3);
    m.ForwardDelete();
    EXPECT_EQ(m.Text(), "12.40");
    EXPECT_EQ(m.Caret(), 3);
}

TEST(FloatEditModelTest, CutReturnsSelectionAndRemovesIt)
{
    FloatEditModel m;
    m.SetDigits(2);
    Prepare(m, {"123.45", 0, 2});
    const auto taken = m.Cut();
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, "12");
    EXPECT_EQ(m.Text(), "3.45");

    // Something is selected here, so the empty result of Cut comes from the disabled editor and
    // not from an empty selection.
    m.SetSelection(0, 1);
    m.SetEditorEnabled(false);
    EXPECT_FALSE(m.Cut().has_value());
    m.Paste("9");
    EXPECT_EQ(m.Text(), "3.45");
}

TEST(FloatEditModelTest, ReadOnlyRefusesEveryChange)
{
    FloatEditModel m;
    m.SetValue(3);
    m.SetReadOnly(true);
    m.SetSelection(0, 0);
    EXPECT_FALSE(m.UpClick());
    EXPECT_FALSE(m.DownClick());
    m.TypeChar('5');
    m.ForwardDelete();
    // Selects all of "3.0" so that Cut and Paste have something to act on. The text check at the
    // end covers every attempt above it.
    m.SetSelection(0, 3);
    EXPECT_FALSE(m.Cut().has_value());
    m.Paste("8");
    EXPECT_EQ(m.Text(), "3.0");
}

}  // namespace
}  // namespace kestra::components

namespace kestra::components {
namespace {

// A value is shown in fixed-point notation with exactly the edit's decimals,
// however many digits it has: 2^420 (127 digits) and the largest double
// (309) are shown whole, and an up-click by 1, which such a number does not
// hold, leaves the value as it was (never 0 then 1).
TEST(FloatEditModelTest, AHugeValueIsShownWithAllItsDigits)
{
    const std::string twoTo420 =
        "2707685248164858261307045101702230179137145581421695874189921465443966120903931272499975005961073806735733604"
        "454495675614232576";
    FloatEditModel m;
    m.SetDigits(2);
    // A power of two is held exactly in binary floating point, so every expected digit is exact.
    m.SetValue(std::ldexp(1.0L, 420));
    EXPECT_EQ(m.Text(), twoTo420 + ".00");
    EXPECT_EQ(m.GetValue(), std::ldexp(1.0L, 420));
    // 2^420 + 1 would need 421 bits of mantissa, so the sum rounds back to 2^420. The click still
    // returns true.
    EXPECT_TRUE(m.UpClick());
    EXPECT_EQ(m.GetValue(), std::ldexp(1.0L, 420));
    EXPECT_EQ(m.Text(), twoTo420 + ".00");
    m.SetValue(-std::ldexp(1.0L, 420));
    EXPECT_EQ(m.Text(), "-" + twoTo420 + ".00");

    m.SetValue(std::numeric_limits<double>::max());
    EXPECT_EQ(m.GetValue(), std::numeric_limits<double>::max());
    // 309 integer digits, then the point and two decimals: 312 characters.
    EXPECT_EQ(m.Text().size(), 309u + 3);
    EXPECT_EQ(m.Text().substr(0, 6), "179769");
    EXPECT_EQ(m.Text().substr(m.Text().size() - 3), ".00");
}

}  // namespace
}  // namespace kestra::components
