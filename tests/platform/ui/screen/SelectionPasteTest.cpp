// The middle button's paste of the X selection into a rule edit goes through
// the edit's rule and limit as typed keys do, on a real X server, where the
// selection is the window system's: eleven digits into an edit of ten, or
// digits and letters, are refused whole with a beep; digits in groups are
// taken as the number they are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>

#include <memory>

#include "platform/ui/EditControls.h"
#include "tests/common/RealInput.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::ui {
namespace {

TEST(SelectionPaste, TheMiddleButtonPastesThroughTheRule)
{
    kestra::test::RealInput input;
    ASSERT_TRUE(input.Ready());
    if (!QApplication::clipboard()->supportsSelection()) GTEST_SKIP() << "no selection";
    int beeps = 0;
    SetInputBeep([&] { ++beeps; });
    auto window = std::make_unique<QWidget>();
    window->resize(240, 60);
    auto* edit = new CNumEdit(window.get());
    edit->maxDigits = 10;
    edit->setMaxLength(10);
    edit->setGeometry(10, 10, 200, 30);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test::kWindowSystemWaitMs));
    struct Case {
        const char* selection;
        const char* text;
        int beeps;
    } const cases[] = {{"12345678901", "", 1}, {"123abc", "", 2}, {"1 234 567", "1234567", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        edit->clear();
        QApplication::clipboard()->setText(QString::fromLatin1(c.selection), QClipboard::Selection);
        input.MiddleClick(*edit);
        ASSERT_TRUE(QTest::qWaitFor([&] { return beeps == c.beeps; }, 2000)) << beeps;
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->text().toStdString() == c.text; }, 2000))
            << edit->text().toStdString();
    }
    SetInputBeep(nullptr);
}

}  // namespace
}  // namespace kestra::ui
