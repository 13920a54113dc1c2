// Every property the form designer offers for a component, written with the
// limits of its type as a typo in the designer's editor gives them: the
// component takes a size within bounds a screen can show, and the host goes
// on running through painting, the component squeezed to nothing and grown
// back (the test returns). The components are made by the palette plugin, as
// the designer makes them, and read through their meta-objects.
#include <QCoreApplication>
#include <QFont>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QRect>
#include <QTest>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>

#include "tests/common/TestSupport.h"

namespace kestra::components {
namespace {

QDesignerCustomWidgetCollectionInterface* LimitsPalette()
{
    static QPluginLoader loader(QString::fromStdString((kestra::test::BinaryDir() / "plugins/designer").string()) +
                                "/libkestra_components_palette.so");
    return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
}

QWidget* Make(const QString& className, QWidget* form)
{
    for (QDesignerCustomWidgetInterface* w : LimitsPalette()->customWidgets())
        if (w->name() == "kestra::components::" + className) return w->createWidget(form);
    return nullptr;
}

// Paints the form with the component on it, squeezes the component to
// nothing, paints, gives it its size back and paints again: what the
// designer's form window does, painting only what the window shows.
void Exercise(QWidget* form, QWidget* w, QSize size)
{
    form->repaint();
    w->resize(0, 0);
    QCoreApplication::processEvents();
    form->repaint();
    w->resize(size);
    QCoreApplication::processEvents();
    form->repaint();
}

constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// The values a property of each type is written with.
std::vector<QVariant> Limits(const QMetaProperty& p, const QVariant& current)
{
    std::vector<QVariant> out;
    switch (p.metaType().id()) {
    case QMetaType::Int:
        for (int v : {kIntMin, -100000, -1, 0, 1, 100000, 1000000, kIntMax})
            out.emplace_back(v);
        break;
    case QMetaType::Double:
        for (double v : {std::numeric_limits<double>::lowest(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::denorm_min(), 0.0,
                         std::numeric_limits<double>::epsilon(), std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::max()})
            out.emplace_back(v);
        break;
    case QMetaType::QFont:
        // The designer's font editor takes point sizes from 1 up.
        for (int points : {1, 1000, 100000, kIntMax / 64}) {
            QFont f = current.value<QFont>();
            f.setPointSize(points);
            out.emplace_back(f);
        }
        break;
    case QMetaType::QRect:
        // The toolkit takes a widget's size up to 16777215 each way.
        for (QSize s : {QSize(16777215, 16777215), QSize(16777215, 20), QSize(20, 16777215), QSize(0, 0)})
            out.emplace_back(QRect(QPoint(0, 0), s));
        break;
    default: break;
    }
    return out;
}

TEST(PropertyLimitsTest, EveryPropertyAtItsTypesLimitsLeavesTheHostRunning)
{
    ASSERT_NE(LimitsPalette(), nullptr);
    int written = 0;
    for (QDesignerCustomWidgetInterface* entry : LimitsPalette()->customWidgets()) {
        SCOPED_TRACE(entry->name().toStdString());
        QWidget form;
        form.resize(400, 300);
        QWidget* w = entry->createWidget(&form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QSize size = w->size();
        const QMetaObject* meta = w->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (!p.isWritable() || !p.isDesignable()) continue;
            SCOPED_TRACE(p.name());
            const QVariant before = p.read(w);
            for (const QVariant& v : Limits(p, before)) {
                p.write(w, v);
                Exercise(&form, w, size);
                ++written;
            }
            p.write(w, before);
            Exercise(&form, w, size);
        }
    }
    EXPECT_GT(written, 300);
}

// The sizes and counts the components publish, each written with the limits
// of its type, and what the component takes: a size within the bounds a
// screen can show, a count within what the table holds, the rest as their
// own rules say.
TEST(PropertyLimitsTest, SizesAreTakenWithinTheirBounds)
{
    ASSERT_NE(LimitsPalette(), nullptr);
    struct Row {
        const char* component;
        const char* property;
        int afterMax;  // read back after writing the largest int
        int afterMin;  // then after writing the smallest
    };
    const Row rows[] = {
        // Counts: beyond the bound taken at it; a negative count changes nothing.
        {"TInfoTable", "RowsCount", 500000, 500000},
        {"TInfoTable", "ColsCount", 1024, 1024},
        {"TInfoTable", "DefRowHeight", 4096, 1},
        {"TInfoTable", "TitleHeight", 4096, 0},
        // Outside 0..255 ignored: the value after construction stays.
        {"TInfoTable", "AlphaBlendCol", 220, 220},
        {"TActivePanel", "TitleHeight", 4096, 1},
        // One byte: the low eight bits.
        {"TActivePanel", "AlphaBlend", 255, 0},
        // Unsigned 16-bit limits; 0 or less is no limit.
        {"TActivePanel", "MinWidth", 65535, 0},
        {"TActivePanel", "MaxWidth", 65535, 0},
        {"TActivePanel", "MinHeight", 65535, 0},
        {"TActivePanel", "MaxHeight", 65535, 0},
        {"TKestraTabControl", "BorderWidth", 4096, 0},
        // Kept for forms and drawn with by nothing.
        {"TKestraTabControl", "BevelInner", kIntMax, kIntMin},
        {"TKestraTabControl", "BevelOuter", kIntMax, kIntMin},
        {"TTrendView", "VerticalScaleWidth", 4096, 0},
        {"TTrendView", "HorizontalScaleHeight", 4096, 0},
        {"TTrendView", "BorderWidth", 4096, 0},
        // Decimals shown: 0 to 15.
        {"TFloatSpinEdit", "Digits", 15, 0},
        // The folder tree's step per level.
        {"TDirectoryListBoxEx", "indentation", 4096, 0},
    };
    std::set<std::pair<std::string, std::string>> listed;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.component) + "." + r.property);
        listed.emplace(r.component, r.property);
        QWidget form;
        form.resize(400, 300);
        QWidget* w = Make(r.component, &form);
        ASSERT_NE(w, nullptr);
        form.show();
        ASSERT_TRUE(w->setProperty(r.property, kIntMax));
        EXPECT_EQ(w->property(r.property).toInt(), r.afterMax);
        form.repaint();
        ASSERT_TRUE(w->setProperty(r.property, kIntMin));
        EXPECT_EQ(w->property(r.property).toInt(), r.afterMin);
        form.repaint();
    }
    // Every whole-number property a component declares itself has its row.
    for (QDesignerCustomWidgetInterface* entry : LimitsPalette()->customWidgets()) {
        QWidget form;
        QWidget* w = entry->createWidget(&form);
        const QMetaObject* meta = w->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (!p.isWritable() || p.metaType().id() != QMetaType::Int) continue;
            if (!QString(p.enclosingMetaObject()->className()).startsWith("kestra::components::")) continue;
            const std::string component = QString(meta->className()).mid(20).toStdString();
            EXPECT_TRUE(listed.count({component, p.name()})) << component << "." << p.name() << " has no bounds";
        }
    }
}

}  // namespace
}  // namespace kestra::components
