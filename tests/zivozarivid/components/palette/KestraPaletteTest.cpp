// The palette plugin used as the form designer and a program's form loader
// use it: loaded from its shared object, it makes every component as a class
// of its own with the properties the components publish; a form holding all
// of them, built in the designer or written by hand and saved by the
// designer, comes back through the form loader with every class and value.
// The plugin carries its own copy of the components, so everything here is
// read through the meta-objects, as the designer reads it.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPen>
#include <QPluginLoader>
#include <QXmlStreamReader>
#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerIntegration>
#include <QtDesigner/QDesignerWidgetBoxInterface>
#include <QtDesigner/QDesignerWidgetFactoryInterface>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiTools/QUiLoader>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "tests/common/TestSupport.h"
#include "tests/zivozarivid/components/palette/AllComponentsForm.h"
#include "zivozarivid/components/trend/TrendView.h"

namespace kestra::components {
namespace {

using test::FormValue;

// Drives the palette plugin along two routes and compares what comes out. On the direct route
// Entry picks a component from the plugin's list and its widget is made on a plain form. On the
// other, TheDesigner starts a designer core, NewFormWindow opens a form in it, and the text from
// contents() is parsed by ReadSaved and loaded back by LoadForm. The plugin loader and the
// designer core are function statics, built at first use and shared by the tests that follow. The
// form on disk is held to one helper, ExpectFormComponents, whether loaded directly or after a
// pass through the designer.
QString PluginFolder() { return QString::fromStdString((kestra::test::BinaryDir() / "plugins/designer").string()); }

// One static loader serves all calls, so each returns the same root object and the same entries.
// The result is null when the library does not load or its root object is not a widget collection,
// which is why the first two tests assert on it before going on.
QDesignerCustomWidgetCollectionInterface* Palette()
{
    static QPluginLoader loader(PluginFolder() + "/libkestra_components_palette.so");
    return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
}

// Takes the class name without its namespace and compares the full name exactly. An unknown name
// gives null; apart from the first test, callers dereference the result at once, so the name they
// pass must be one the plugin lists.
QDesignerCustomWidgetInterface* Entry(const QString& className)
{
    for (QDesignerCustomWidgetInterface* w : Palette()->customWidgets())
        if (w->name() == "kestra::components::" + className) return w;
    return nullptr;
}

// A file that cannot be opened gives an empty array, the same as an empty file. The tests assert
// that the text is not empty, so a missing form fails there and not later as a parse error.
QByteArray ReadForm()
{
    QFile file(QString::fromStdString(
        (kestra::test::SourceDir() / "tests/zivozarivid/components/palette/AllComponents.ui").string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loads the text as a running program would, with a fresh QUiLoader pointed at the plugin folder.
// The form gets no parent, so the returned pointer is its sole owner and the form outlives the
// loader.
std::unique_ptr<QWidget> LoadForm(const QByteArray& text)
{
    QUiLoader loader;
    loader.addPluginPath(PluginFolder());
    // QBuffer works on a non-const array that has to outlive it, hence the local copy. The buffer
    // is handed over unopened, since QUiLoader opens a closed device itself.
    QByteArray copy = text;
    QBuffer buffer(&copy);
    std::unique_ptr<QWidget> form(loader.load(&buffer));
    // Reports the loader's message but does not stop, so a failed load still returns null and the
    // calling test asserts on that.
    EXPECT_TRUE(loader.errorString().isEmpty()) << loader.errorString().toStdString();
    return form;
}

TEST(KestraPaletteTest, EveryComponentOnItsPageAsAClassOfItsOwn)
{
    ASSERT_NE(Palette(), nullptr);
    struct Row {
        const char* name;
        const char* page;
        const char* header;
        bool container;
    };
    // Pages are compared with case, so TFloatSpinEdit is expected on KESTRA and the other eight on
    // Kestra. TKestraScrollBox and TKestraTabControl share one header.
    const Row rows[] = {
        {"TKestraIpEdit", "Kestra", "zivozarivid/components/KestraIpEdit.h", false},
        {"TFloatSpinEdit", "KESTRA", "zivozarivid/components/FloatEdit.h", false},
        {"TDirectoryListBoxEx", "Kestra", "zivozarivid/components/DirectoryListBoxEx.h", false},
        {"TInfoTable", "Kestra", "zivozarivid/components/InfoTable.h", false},
        {"TUniversalFilterEditor", "Kestra", "zivozarivid/components/UniversalFilters.h", true},
        {"TActivePanel", "Kestra", "zivozarivid/components/panels/ActivePanel.h", true},
        {"TKestraScrollBox", "Kestra", "zivozarivid/components/panels/KestraTabControl.h", true},
        {"TKestraTabControl", "Kestra", "zivozarivid/components/panels/KestraTabControl.h", true},
        {"TTrendView", "Kestra", "zivozarivid/components/trend/TrendView.h", false},
    };
    // With the count equal to the nine rows and each row found by name below, a component added to
    // the plugin without a row here fails the test.
    ASSERT_EQ(Palette()->customWidgets().size(), static_cast<qsizetype>(std::size(rows)));
    QWidget form;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QDesignerCustomWidgetInterface* entry = Entry(r.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->group(), r.page);
        EXPECT_EQ(entry->includeFile(), r.header);
        EXPECT_EQ(entry->isContainer(), r.container);
        // A new component is dropped with its own name.
        EXPECT_TRUE(entry->domXml().contains("class=\"kestra::components::" + QString(r.name) + "\""));
        // The form becomes the parent and so the owner: the widgets go when it leaves scope, and
        // nothing here deletes them.
        QWidget* made = entry->createWidget(&form);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->parentWidget(), &form);
        // A class that lacks a meta-object of its own would report its base class here, and forms
        // would then be saved with the wrong class.
        EXPECT_EQ(QString(made->metaObject()->className()), entry->name());
    }
}

// The published properties with their values after construction.
TEST(KestraPaletteTest, PublishedPropertiesStartAtTheirDefaults)
{
    ASSERT_NE(Palette(), nullptr);
    struct Row {
        const char* component;
        FormValue value;
    };
    // The object name in each value is empty because the widget is passed to the check directly.
    // CanResize is written as its bits, 1 | 2 | 4 | 8, which makes 15: all four are on at the
    // start.
    const Row rows[] = {
        {"TInfoTable", {"", "ColsCount", 0}},
        {"TInfoTable", {"", "RowsCount", 0}},
        {"TInfoTable", {"", "HasOwnRowHeight", false}},
        {"TInfoTable", {"", "ShowCursor", true}},
        {"TInfoTable", {"", "ShowCursorBorders", true}},
        {"TInfoTable", {"", "ShowSelecting", true}},
        {"TInfoTable", {"", "FixFirstColumn", false}},
        {"TInfoTable", {"", "DefRowHeight", 20}},
        {"TInfoTable", {"", "TitleHeight", 17}},
        {"TInfoTable", {"", "RightAlign", true}},
        {"TInfoTable", {"", "ShowEndLine", false}},
        {"TInfoTable", {"", "AlphaBlendCol", 220}},
        {"TInfoTable", {"", "CursorBorderColor", QColor(0, 0, 0)}},
        {"TInfoTable", {"", "GranColor", QColor(92, 82, 188)}},
        {"TInfoTable", {"", "VisibleHScroll", true}},
        {"TInfoTable", {"", "VisibleVScroll", true}},
        {"TInfoTable", {"", "LastColumnResized", true}},
        {"TActivePanel", {"", "Title", QString::fromUtf8("Заголовок")}},
        {"TActivePanel", {"", "TitleHeight", 12}},
        {"TActivePanel", {"", "ColorActive1", QColor(121, 191, 194)}},
        {"TActivePanel", {"", "ColorActive2", QColor(48, 126, 134)}},
        {"TActivePanel", {"", "ColorInactive1", QColor(48, 126, 134)}},
        {"TActivePanel", {"", "ColorInactive2", QColor(16, 78, 86)}},
        {"TActivePanel", {"", "AlphaBlend", 70}},
        {"TActivePanel", {"", "CanResize", 1 | 2 | 4 | 8}},
        {"TActivePanel", {"", "CanMaximize", true}},
        {"TActivePanel", {"", "MinWidth", 0}},
        {"TActivePanel", {"", "MinHeight", 0}},
        {"TActivePanel", {"", "MaxWidth", 0}},
        {"TActivePanel", {"", "MaxHeight", 0}},
        {"TActivePanel", {"", "DeleteOnClose", false}},
        {"TActivePanel", {"", "width", 80}},
        {"TActivePanel", {"", "height", 50}},
        {"TKestraTabControl", {"", "OwnerDraw", true}},
        {"TKestraTabControl", {"", "FontColor", QColor(0, 0, 0)}},
        {"TKestraScrollBox", {"", "AutoInView", false}},
        {"TFloatSpinEdit", {"", "Value", 0.0}},
        {"TFloatSpinEdit", {"", "Digits", 1}},
        {"TFloatSpinEdit", {"", "ZeroPart", true}},
        {"TFloatSpinEdit", {"", "Increment", 1.0}},
        {"TFloatSpinEdit", {"", "MinValue", 0.0}},
        {"TFloatSpinEdit", {"", "MaxValue", 0.0}},
        {"TFloatSpinEdit", {"", "UseMinValue", false}},
        {"TFloatSpinEdit", {"", "UseMaxValue", false}},
        {"TFloatSpinEdit", {"", "EditorEnabled", true}},
        {"TFloatSpinEdit", {"", "AutoSelect", true}},
        {"TFloatSpinEdit", {"", "text", QString("0.0")}},
        // bsSingle
        {"TDirectoryListBoxEx", {"", "BorderStyle", 1}},
        {"TUniversalFilterEditor", {"", "width", 277}},
        {"TUniversalFilterEditor", {"", "height", 95}},
        {"TTrendView", {"", "AreaColor", QColor(255, 255, 255)}},
        {"TTrendView", {"", "VerticalScaleWidth", 50}},
        {"TTrendView", {"", "BorderWidth", 3}},
        {"TTrendView", {"", "MainLinesFont", test::FormFont("Tahoma", 8)}},
        {"TTrendView", {"", "AuxLinesFont", test::FormFont("Tahoma", 7)}},
        {"TTrendView", {"", "width", 100}},
        {"TTrendView", {"", "height", 100}},
    };
    QWidget form;
    std::map<std::string, QWidget*> made;
    for (const Row& r : rows) {
        // The reference goes into the map itself: the first row of a component inserts a null
        // pointer, the next line fills it, and later rows reuse that widget. The rows only read,
        // so sharing a widget does not disturb the defaults.
        QWidget*& w = made[r.component];
        if (!w) w = Entry(r.component)->createWidget(&form);
        SCOPED_TRACE(r.component);
        test::ExpectFormValue(w, r.value);
        // Every property the component publishes can be set and is offered to
        // the designer, but the column count, which a form does not keep.
        const QMetaObject* meta = w->metaObject();
        // Properties a class declares itself are numbered from propertyOffset() up and inherited
        // ones below it. The width of TActivePanel belongs to QWidget, so its value is checked
        // above but its flags are not.
        const int index = meta->indexOfProperty(r.value.property);
        if (index < meta->propertyOffset()) continue;  // the platform's
        const QMetaProperty p = meta->property(index);
        EXPECT_TRUE(p.isWritable());
        // Both flags are compared with a condition, so they are checked in each direction:
        // ColsCount must be neither designable nor stored, while RowsCount, for one, must be both.
        EXPECT_EQ(p.isDesignable(), std::string(r.value.property) != "ColsCount") << r.value.property;
        EXPECT_EQ(p.isStored(), std::string(r.value.property) != "ColsCount") << r.value.property;
    }
    // The chart's lines: major ones with a plain pen, minor ones grey and dotted.
    QWidget* chart = made["TTrendView"];
    const QPen main = chart->property("MainLinesPen").value<QPen>();
    const QPen aux = chart->property("AuxLinesPen").value<QPen>();
    EXPECT_EQ(main.color(), QColor(0, 0, 0));
    EXPECT_EQ(main.style(), Qt::SolidLine);
    EXPECT_EQ(main.width(), 1);
    EXPECT_EQ(aux.color(), QColor(128, 128, 128));
    EXPECT_EQ(aux.style(), Qt::DotLine);
    // The IP edit publishes its seven fields, which a form cannot replace.
    QWidget* ip = Entry("TKestraIpEdit")->createWidget(&form);
    for (const char* field : {"IPfield1", "IPfield2", "IPfield3", "IPfield4", "Dot1", "Dot2", "Dot3"}) {
        SCOPED_TRACE(field);
        // An unknown name makes indexOfProperty return -1, and property(-1) gives an invalid
        // QMetaProperty, which the assertion below catches before anything is read from it.
        const QMetaProperty p = ip->metaObject()->property(ip->metaObject()->indexOfProperty(field));
        ASSERT_TRUE(p.isValid());
        EXPECT_FALSE(p.isWritable());
        // The property is read as a plain QObject pointer and then narrowed. QLineEdit comes from
        // the toolkit that the plugin and the test share, so qobject_cast works on it here.
        auto* edit = qobject_cast<QLineEdit*>(p.read(ip).value<QObject*>());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->parentWidget(), ip);
    }
    // The dot is expected with a space in front of it, so the text is two characters long.
    EXPECT_EQ(ip->property("Dot2").value<QObject*>()->property("text").toString(), " .");
}

// A program loads the form with every component: classes, values, and the
// children of the containers.
TEST(KestraPaletteTest, TheFormLoaderMakesAFormOfEveryComponent)
{
    const QByteArray text = ReadForm();
    ASSERT_FALSE(text.isEmpty());
    std::unique_ptr<QWidget> form = LoadForm(text);
    ASSERT_NE(form, nullptr);
    test::ExpectFormComponents(form.get());
}

// ---- in the form designer ----

// The designer's core with the palette loaded; the start-up messages it gave.
struct Designer {
    QDesignerFormEditorInterface* core = nullptr;
    QStringList messages;
};

// A Qt message handler is a plain function and cannot carry state, so the list to fill is reached
// through this pointer. It is set only while TheDesigner builds the core and null otherwise.
QStringList* gMessages = nullptr;

// Messages are stored and not passed on to the previous handler, so what the designer says during
// start-up shows up only through the list.
void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (gMessages) gMessages->push_back(text);
}

// The core is built once, by the initializer of the static, and the tests that use the designer
// share it. The messages therefore cover start-up only, not what a later test provokes.
Designer& TheDesigner()
{
    static Designer designer = [] {
        Designer d;
        // Where the designer looks for its plugins: <folder>/designer.
        QCoreApplication::addLibraryPath(QDir(PluginFolder() + "/..").absolutePath());
        gMessages = &d.messages;
        // Installed before the core exists, so messages from loading the plugins are caught too.
        // The previous handler is kept and goes back once the plugins are initialized.
        const QtMessageHandler previous = qInstallMessageHandler(KeepMessage);
        d.core = QDesignerComponents::createFormEditor(nullptr);
        QDesignerComponents::createTaskMenu(d.core, d.core);
        d.core->setWidgetBox(QDesignerComponents::createWidgetBox(d.core, nullptr));
        // The second argument is the parent, so the core owns the integration and the bare new
        // needs no matching delete.
        new QDesignerIntegration(d.core, d.core);
        QDesignerComponents::initializePlugins(d.core);
        qInstallMessageHandler(previous);
        // Cleared before the return: the pointer refers to the local object, which may be moved
        // into the static and leave the address stale.
        gMessages = nullptr;
        return d;
    }();
    return designer;
}

// Each call makes a separate form window in the shared core, so a test does not edit the form of
// another. The contents are the text of a .ui file, and an empty form still needs its top-level
// widget.
QDesignerFormWindowInterface* NewFormWindow(const QString& contents)
{
    QDesignerFormWindowInterface* window = TheDesigner().core->formWindowManager()->createFormWindow(nullptr);
    window->setContents(contents);
    return window;
}

// The classes of the widgets of a saved form by their names, and its custom
// classes with their base class and whether they hold children.
struct SavedForm {
    std::map<QString, QString> classes;
    std::map<QString, std::pair<QString, bool>> custom;
};

// Walks the elements in document order and ignores nesting, so a widget inside a panel is listed
// beside the panel itself. Parsing also ends at malformed XML, and what was read up to there is
// returned.
SavedForm ReadSaved(const QString& text)
{
    SavedForm out;
    QXmlStreamReader xml(text);
    QString customClass, extends;
    bool container = false;
    while (!xml.atEnd()) {
        // The reader returns false at a closing tag as well as at the end, so false means go on
        // here; atEnd() alone stops the loop. Leaving at the first false would lose what follows
        // the first closed element.
        if (!xml.readNextStartElement()) continue;
        if (xml.name() == u"widget") {
            out.classes[xml.attributes().value("name").toString()] = xml.attributes().value("class").toString();
        } else if (xml.name() == u"customwidget") {
            // Clears what the previous custom class left, so an entry without a base class or
            // container mark does not inherit its neighbour's.
            customClass.clear();
            extends.clear();
            container = false;
        } else if (xml.name() == u"class") {
            // The form's own class name, such as Built, uses the same element and lands here too.
            // It does no harm, since the next custom widget entry clears it.
            customClass = xml.readElementText();
        } else if (xml.name() == u"extends") {
            extends = xml.readElementText();
        } else if (xml.name() == u"container") {
            container = xml.readElementText() == "1";
            // Overwrites the entry the header branch has already made. For TActivePanel the header
            // stores QWidget with false, and a container element holding 1 then replaces that with
            // QWidget and true.
            out.custom[customClass] = {extends, container};
        } else if (xml.name() == u"header") {
            // An entry without a container element is recorded here, with the flag still false, as
            // for TInfoTable. The class and its base must already have been read, so the order of
            // elements in the file matters.
            out.custom[customClass] = {extends, container};
        }
    }
    return out;
}

TEST(KestraPaletteTest, TheDesignerTakesEveryComponentAsItsOwnClass)
{
    Designer& designer = TheDesigner();
    ASSERT_NE(designer.core, nullptr);
    // Qt Designer warns of a class name mismatch when a plugin's widget reports another class than
    // its entry names. Other start-up messages are let through.
    for (const QString& m : designer.messages)
        EXPECT_FALSE(m.contains("mismatch")) << m.toStdString();
}

TEST(KestraPaletteTest, AFormBuiltFromThePaletteIsSavedWithItsComponents)
{
    QDesignerFormWindowInterface* window =
        NewFormWindow("<ui version=\"4.0\"><class>Built</class><widget class=\"QWidget\" name=\"Built\">"
                      "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>800</width><height>600</height>"
                      "</rect></property></widget></ui>");
    QDesignerWidgetFactoryInterface* factory = TheDesigner().core->widgetFactory();
    QDesignerFormWindowCursorInterface* cursor = window->cursor();
    // The factory is the designer's own, so widgets are made as in a drop from the widget box.
    // manageWidget makes the widget part of the form, without which contents() would leave it out;
    // the object name is what the lookups further down use.
    const auto place = [&](const char* className, const char* name, QWidget* parent) {
        QWidget* w = factory->createWidget(QString("kestra::components::") + className, parent);
        w->setObjectName(name);
        window->manageWidget(w);
        return w;
    };
    QWidget* root = window->mainContainer();
    // A panel holding a table; the other components beside it.
    QWidget* panel = place("TActivePanel", "panel", root);
    QWidget* table = place("TInfoTable", "table", panel);
    QWidget* chart = place("TTrendView", "chart", root);
    QWidget* spin = place("TFloatSpinEdit", "spin", root);
    QWidget* folders = place("TDirectoryListBoxEx", "folders", root);
    QWidget* tabs = place("TKestraTabControl", "tabs", root);
    QWidget* host = place("TKestraScrollBox", "host", root);
    place("TKestraIpEdit", "address", root);
    place("TUniversalFilterEditor", "filters", root);
    // Each value differs from the default the second test lists, for example 24 against 20 for
    // DefRowHeight, so a property lost on saving cannot pass by accident. Digits goes to 3 before
    // Value is set, because 1.125 needs three decimals and the component starts with one.
    const std::vector<std::pair<QWidget*, FormValue>> set = {
        {panel, {"panel", "Title", QString::fromUtf8("Котировки")}},
        {panel, {"panel", "CanResize", 2 | 4}},
        {panel, {"panel", "ColorActive2", QColor(1, 2, 3)}},
        {table, {"table", "DefRowHeight", 24}},
        {table, {"table", "GranColor", QColor(200, 0, 0)}},
        {chart, {"chart", "AreaColor", QColor(250, 250, 200)}},
        {chart, {"chart", "BorderWidth", 5}},
        {spin, {"spin", "Digits", 3}},
        {spin, {"spin", "Value", 1.125}},
        {folders, {"folders", "BorderStyle", 0}},
        {tabs, {"tabs", "FontColor", QColor(0, 0, 128)}},
        {host, {"host", "AutoInView", true}},
    };
    // Values go through the form window's cursor, the designer's route for edits, which marks them
    // as changed. The designer saves changed properties, so setProperty on the widget alone would
    // not be enough.
    for (const auto& [w, v] : set) {
        // The designer's own editors hand enumerations and sets over as numbers.
        if (w->metaObject()->property(w->metaObject()->indexOfProperty(v.property)).isEnumType())
            cursor->setWidgetProperty(w, v.property, v.value.toInt());
        else
            cursor->setWidgetProperty(w, v.property, v.value);
    }

    const QString saved = window->contents();
    const SavedForm form = ReadSaved(saved);
    const std::map<QString, QString> classes = {
        {"panel", "TActivePanel"},
        {"table", "TInfoTable"},
        {"chart", "TTrendView"},
        {"spin", "TFloatSpinEdit"},
        {"folders", "TDirectoryListBoxEx"},
        {"tabs", "TKestraTabControl"},
        {"host", "TKestraScrollBox"},
        {"address", "TKestraIpEdit"},
        {"filters", "TUniversalFilterEditor"},
    };
    // at() throws for a name missing from the saved form, which fails the test, where an inserted
    // empty entry could not be made in a const map anyway.
    for (const auto& [name, className] : classes)
        EXPECT_EQ(form.classes.at(name), "kestra::components::" + className) << name.toStdString();
    const std::map<QString, std::pair<QString, bool>> custom = {
        {"TActivePanel", {"QWidget", true}},
        {"TInfoTable", {"QWidget", false}},
        {"TTrendView", {"QWidget", false}},
        {"TFloatSpinEdit", {"QLineEdit", false}},
        // The designer knows no tab bar of its own: the strip is a widget to it.
        {"TDirectoryListBoxEx", {"QTreeView", false}},
        {"TKestraTabControl", {"QWidget", true}},
        {"TKestraScrollBox", {"QScrollArea", true}},
        {"TKestraIpEdit", {"QFrame", false}},
        {"TUniversalFilterEditor", {"QScrollArea", true}},
    };
    // Together with the lookups below, equal sizes mean the form declares exactly these nine
    // classes and no extra one.
    EXPECT_EQ(form.custom.size(), custom.size());
    for (const auto& [className, base] : custom) {
        SCOPED_TRACE(className.toStdString());
        // Asserted first, so that a class missing from the form is reported under its name instead
        // of as an exception from at().
        ASSERT_EQ(form.custom.count("kestra::components::" + className), 1u);
        EXPECT_EQ(form.custom.at("kestra::components::" + className), base);
    }

    // A program loading the saved form gets the same components back.
    std::unique_ptr<QWidget> loaded = LoadForm(saved.toUtf8());
    ASSERT_NE(loaded, nullptr);
    for (const auto& [name, className] : classes) {
        const QWidget* w = loaded->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        EXPECT_EQ(QString(w->metaObject()->className()), "kestra::components::" + className);
    }
    // The widget in each pair belongs to the designer's form; the value's object name finds its
    // counterpart in the loaded one, so a value is compared after the full trip through the text.
    for (const auto& [w, v] : set)
        test::ExpectFormValue(loaded->findChild<QWidget*>(v.object), v);
    // The check on nesting: the table was placed in the panel and must come back as its child, not
    // as a child of the form.
    EXPECT_EQ(loaded->findChild<QWidget*>("table")->parentWidget(), loaded->findChild<QWidget*>("panel"));
}

// What the designer makes on a form it edits differs from what runs (a
// program's form, the designer's preview): on a form being designed the
// chart runs no paint thread and an empty filter editor shows where it is.
TEST(KestraPaletteTest, ComponentsKnowAFormBeingDesigned)
{
    QWidget plainForm;
    // qobject_cast compares meta-objects, and the plugin's copy of TTrendView has another than the
    // test's, so the cast is static. Data() is then called on the plugin's object, which requires
    // both copies to be built from the same class definition.
    auto* running = static_cast<TTrendView*>(Entry("TTrendView")->createWidget(&plainForm));
    EXPECT_TRUE(running->Data().HasPaintThread());
    QDesignerCustomWidgetInterface* filter = Entry("TUniversalFilterEditor");
    QWidget* plain = filter->createWidget(&plainForm);
    plain->resize(120, 60);
    // grab() renders the widget without showing it, so neither form needs to be on screen for the
    // pictures to be compared.
    const QImage plainImage = plain->grab().toImage();

    QDesignerFormWindowInterface* window =
        NewFormWindow("<ui version=\"4.0\"><class>Designed</class><widget class=\"QWidget\" name=\"Designed\"/></ui>");
    QWidget* designedForm = window->mainContainer();
    // The same entry as above, with the form window's main container as parent. The parent is the
    // one thing that differs between the two calls, so the component has to tell a designed form
    // from it.
    auto* designed = static_cast<TTrendView*>(Entry("TTrendView")->createWidget(designedForm));
    EXPECT_FALSE(designed->Data().HasPaintThread());
    QWidget* marked = filter->createWidget(designedForm);
    marked->resize(120, 60);
    const QImage image = marked->grab().toImage();
    // Samples one row below the top edge, at half the width. With one pixel per unit that is (60,
    // 1) in the 120 by 60 image, while the centre checked next is (60, 30): the mark is a Dark
    // frame around a Base middle.
    const QColor frame = image.pixelColor(image.width() / 2, 1);
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), marked->palette().color(QPalette::Base).rgb());
    EXPECT_EQ(frame.rgb(), marked->palette().color(QPalette::Dark).rgb());
    // The plain editor must not have the frame's colour at the same spot, which shows that the
    // mark is tied to the designed form and not part of the usual painting.
    EXPECT_NE(plainImage.pixel(plainImage.width() / 2, 1), frame.rgb());
}

// A form written elsewhere, opened in the designer and saved again, keeps
// every component, value and child.
TEST(KestraPaletteTest, TheDesignerKeepsAFormItOpensAndSaves)
{
    const QByteArray text = ReadForm();
    ASSERT_FALSE(text.isEmpty());
    QDesignerFormWindowInterface* window = NewFormWindow(QString::fromUtf8(text));
    const QString saved = window->contents();
    // Indexing a temporary map gives an empty class for a widget that was lost, so it fails the
    // comparison under its name and the loop goes on to the others.
    for (const auto& [name, className] : test::FormClasses())
        EXPECT_EQ(ReadSaved(saved).classes[name], className) << name;
    std::unique_ptr<QWidget> form = LoadForm(saved.toUtf8());
    ASSERT_NE(form, nullptr);
    test::ExpectFormComponents(form.get());
}

// The designer's widget box lists each component under its own short name,
// not the namespaced class name it would cut in the middle, with a picture
// of its own rather than the designer's stand-in for one.
TEST(KestraPaletteTest, TheWidgetBoxShowsEachComponentByItsShortNameWithItsPicture)
{
    QDesignerWidgetBoxInterface* box = TheDesigner().core->widgetBox();
    ASSERT_NE(box, nullptr);
    std::map<QString, QString> listed;  // shown name -> picture's name
    for (int c = 0; c < box->categoryCount(); ++c) {
        const QDesignerWidgetBoxInterface::Category category = box->category(c);
        // Both spellings of the page are collected, since TFloatSpinEdit sits on a page of its
        // own; with one of them the sizes compared at the end would not match.
        if (category.name() != "Kestra" && category.name() != "KESTRA") continue;
        for (int w = 0; w < category.widgetCount(); ++w)
            listed[category.widget(w).name()] = category.widget(w).iconName();
    }
    std::set<QByteArray> pictures;
    for (QDesignerCustomWidgetInterface* entry : Palette()->customWidgets()) {
        // Takes the part after the last separator: kestra::components::TInfoTable becomes
        // TInfoTable.
        const QString shortName = entry->name().section("::", -1);
        SCOPED_TRACE(shortName.toStdString());
        ASSERT_TRUE(listed.count(shortName));
        // The box keeps the plugin's own picture under the class's name.
        EXPECT_TRUE(listed[shortName].endsWith(entry->name())) << listed[shortName].toStdString();
        const QIcon icon = entry->icon();
        // Guards the front() call below, which needs at least one size in the list.
        ASSERT_FALSE(icon.availableSizes().isEmpty());
        const QImage picture = icon.pixmap(icon.availableSizes().front()).toImage();
        EXPECT_FALSE(picture.isNull());
        // The raw bytes are copied into the set, so they outlive the image of this round. Two
        // components with identical pictures would collapse into one element and make the final
        // count fall short.
        pictures.insert(QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
    }
    // Each entry was found by name above, so equal sizes leave no room for other names on the two
    // pages.
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(Palette()->customWidgets().size()));
    // Each component has a picture of its own.
    EXPECT_EQ(pictures.size(), static_cast<std::size_t>(Palette()->customWidgets().size()));
}

}  // namespace
}  // namespace kestra::components
