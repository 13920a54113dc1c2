// The window helpers of the workbook unit: Z order among siblings, focusing,
// and choosing a folder through the installed chooser.
#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "zivozarivid/components/ControlHelpers.h"

namespace kestra::components {
namespace {

class ZOrder : public ::testing::Test {
protected:
    // A new child is stacked above its siblings, so each index starts out equal to its position
    // from the bottom. The vector keeps creation order while the stacking changes, and the parent
    // owns the widgets.
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            auto* w = new QWidget(&parent);
            w->setObjectName(QString::number(i));
            children.push_back(w);
        }
    }
    std::string Order()
    {
        std::string s;
        for (QWidget* w : GetWinControls(&parent))
            s += w->objectName().toStdString();
        return s;
    }
    QWidget parent;
    std::vector<QWidget*> children;
};

TEST_F(ZOrder, PositionsAmongSiblingsBottomFirst)
{
    EXPECT_EQ(Order(), "0123");
    struct Row {
        int child;
        int position;
        const char* order;
    };
    // Each row starts from the order the row before left, so rows cannot be moved alone. The
    // position counts after the child is taken out: 0 leaves 0123 as 123 and goes in at 2, giving
    // 1203. Positions past either end, 99 and -4, go to the top and the bottom.
    const Row rows[] = {
        {0, 2, "1203"}, {3, 0, "3120"}, {2, 99, "3102"}, {1, -4, "1302"},
        {0, 1, "1032"}, {3, 2, "1032"}, {3, 3, "1023"},  {2, 1, "1203"},
    };
    for (const Row& r : rows) {
        SetZOrderPosition(children[static_cast<std::size_t>(r.child)], r.position);
        EXPECT_EQ(Order(), r.order) << r.child << " to " << r.position;
    }
    // The order is now 1203 from the bottom, and the sorted result is 3, 0, 2: topmost first, the
    // reverse of GetWinControls.
    std::vector<QWidget*> some{children[0], children[3], children[2]};
    SortControls(some);
    EXPECT_EQ(some, (std::vector<QWidget*>{children[3], children[0], children[2]}));
    EXPECT_TRUE(GetWinControls(nullptr).isEmpty());
}

TEST(ControlHelpersTest, SelectDirectoryThroughTheChooser)
{
    std::string path = "old";
    std::string asked;
    {
        TFolderChooserScope scope([&](const std::string& caption) -> std::optional<std::string> {
            asked = caption;
            return std::string("/data/archive");
        });
        EXPECT_TRUE(SelectDirectory("Folder", &path));
    }
    EXPECT_EQ(asked, "Folder");
    EXPECT_EQ(path, "/data/archive");
    // A cancelled choice returns false and also empties the path instead of keeping the earlier
    // folder.
    TFolderChooserScope cancel([](const std::string&) { return std::nullopt; });
    EXPECT_FALSE(SelectDirectory("Folder", &path));
    EXPECT_EQ(path, "");
}

TEST(ControlHelpersTest, FocusGoesToTheControl)
{
    QWidget window;
    auto* a = new QLineEdit(&window);
    auto* b = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    FocusControl(b);
    EXPECT_EQ(window.focusWidget(), b);
    FocusControl(a);
    EXPECT_EQ(window.focusWidget(), a);
    // Null is accepted and leaves the focus where it was.
    FocusControl(nullptr);
    EXPECT_EQ(window.focusWidget(), a);
}

}  // namespace
}  // namespace kestra::components
