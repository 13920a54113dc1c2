// The palette plugin loaded as the form designer loads it: from its shared
// object, through the widget collection interface.
#include <QLineEdit>
#include <QPluginLoader>
#include <QScrollArea>
#include <QTreeView>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <gtest/gtest.h>
#include <map>

#include "tests/common/TestSupport.h"
#include "zivozarivid/components/UniversalFilters.h"
#include "zivozarivid/components/trend/TrendView.h"

namespace {

TEST(KestraPaletteTest, ComponentsOnTheirPages)
{
    const auto path = kestra::test::BinaryDir() / "zivozarivid/components/palette/libkestra_components_palette.so";
    QPluginLoader loader(QString::fromStdString(path.string()));
    QObject* root = loader.instance();
    ASSERT_NE(root, nullptr) << loader.errorString().toStdString();
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(root);
    ASSERT_NE(collection, nullptr);

    const std::map<QString, QString> pages = {
        {"kestra::components::TKestraIpEdit", "Kestra"},       {"kestra::components::TFloatSpinEdit", "KESTRA"},
        {"kestra::components::TDirectoryListBoxEx", "Kestra"}, {"kestra::components::TUniversalFilterEditor", "Kestra"},
        {"kestra::components::TTrendView", "Kestra"},          {"kestra::components::TInfoTable", "Kestra"},
        {"kestra::components::TActivePanel", "Kestra"},        {"kestra::components::TKestraScrollBox", "Kestra"},
        {"kestra::components::TKestraTabControl", "Kestra"},
    };
    const auto widgets = collection->customWidgets();
    ASSERT_EQ(static_cast<std::size_t>(widgets.size()), pages.size());
    QWidget form;
    for (QDesignerCustomWidgetInterface* w : widgets) {
        SCOPED_TRACE(w->name().toStdString());
        ASSERT_EQ(pages.count(w->name()), 1u);
        EXPECT_EQ(w->group(), pages.at(w->name()));
        EXPECT_TRUE(w->includeFile().startsWith("zivozarivid/components/"));
        QWidget* made = w->createWidget(&form);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->parentWidget(), &form);
        // An empty filter editor on a form being designed shows its frame.
        if (w->name().endsWith("TUniversalFilterEditor")) {
            EXPECT_TRUE(static_cast<kestra::components::TUniversalFilterEditor*>(made)->Designing());
        }
        // A chart on a form being designed draws but runs no paint thread.
        if (w->name().endsWith("TTrendView")) {
            auto* chart = static_cast<kestra::components::TTrendView*>(made);
            EXPECT_FALSE(chart->Data().HasPaintThread());
            EXPECT_EQ(chart->width(), 100);
        }
    }
    // The table paints through its own buffer: an empty one shows its rows'
    // background under a closing line in the grid colour.
    for (QDesignerCustomWidgetInterface* w : widgets) {
        if (!w->name().endsWith("TInfoTable")) continue;
        QWidget* table = w->createWidget(&form);
        table->resize(120, 60);
        const QImage image = table->grab().toImage();
        EXPECT_EQ(image.pixelColor(60, 30), QColor(255, 255, 255));
        EXPECT_EQ(image.pixelColor(60, 59), QColor(192, 192, 192));
    }
    // The widgets are the package's own: a spin edit starts at 0.0.
    for (QDesignerCustomWidgetInterface* w : widgets) {
        if (w->group() == "KESTRA") {
            auto* edit = qobject_cast<QLineEdit*>(w->createWidget(&form));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), "0.0");
        }
    }
}

}  // namespace
