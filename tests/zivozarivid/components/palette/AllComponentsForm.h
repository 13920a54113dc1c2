// The form holding every component of the palette (AllComponents.ui) and what
// each of its components reads back once the form is loaded: the values the
// form sets, as the components' setters keep them.
#pragma once
#include <QColor>
#include <QFont>
#include <QMetaProperty>
#include <QVariant>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestra::components::test {

// One expectation: the object's name in the form, the property's name, and the value after the
// setter has adjusted it, which may differ from the one written in the form.
struct FormValue {
    const char* object;
    const char* property;
    QVariant value;
};

inline QFont FormFont(const char* family, int points, bool bold = false)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// The form's components and their classes.
inline const std::vector<std::pair<const char*, const char*>>& FormClasses()
{
    // addressEdit and filterEditor have no entry in FormValues, so their class is all that is
    // checked of them.
    static const std::vector<std::pair<const char*, const char*>> classes = {
        {"tabs", "kestra::components::TKestraTabControl"},
        {"panelHost", "kestra::components::TKestraScrollBox"},
        {"tradesPanel", "kestra::components::TActivePanel"},
        {"tradesTable", "kestra::components::TInfoTable"},
        {"chartPanel", "kestra::components::TActivePanel"},
        {"chart", "kestra::components::TTrendView"},
        {"addressEdit", "kestra::components::TKestraIpEdit"},
        {"priceEdit", "kestra::components::TFloatSpinEdit"},
        {"folderList", "kestra::components::TDirectoryListBoxEx"},
        {"filterEditor", "kestra::components::TUniversalFilterEditor"},
    };
    return classes;
}

inline const std::vector<FormValue>& FormValues()
{
    // Built at the first call and not at program start, because the list holds QFont values, which
    // need a QGuiApplication to exist. Expected values are what the setters leave: with eight bits
    // kept, for example, 300 would read back as 300 - 256 = 44. CanResize is a set of bits, 1 | 8
    // = 9.
    static const std::vector<FormValue> values = {
        {"tabs", "OwnerDraw", false},
        {"tabs", "BorderWidth", 2},
        {"tabs", "BevelInner", 1},
        {"tabs", "BevelOuter", 2},
        {"tabs", "FontColor", QColor(128, 0, 0)},
        {"panelHost", "AutoInView", true},
        {"tradesPanel", "Title", QString::fromUtf8("Сделки [SBER]")},
        {"tradesPanel", "TitleHeight", 16},
        {"tradesPanel", "TitleFont", FormFont("Arial", 9, true)},
        {"tradesPanel", "ColorActive1", QColor(10, 20, 30)},
        {"tradesPanel", "ColorActive2", QColor(48, 126, 134)},
        {"tradesPanel", "ColorInactive2", QColor(40, 50, 60)},
        // Only the low eight bits are kept.
        {"tradesPanel", "AlphaBlend", 44},
        {"tradesPanel", "CanResize", 1 | 8},
        {"tradesPanel", "CanMaximize", false},
        // A minimum below 80 is 80.
        {"tradesPanel", "MinWidth", 80},
        {"tradesPanel", "MaxWidth", 400},
        {"tradesPanel", "MinHeight", 0},
        {"tradesPanel", "DeleteOnClose", true},
        {"tradesPanel", "Color", QColor(255, 255, 224)},
        {"tradesTable", "RowsCount", 5},
        {"tradesTable", "HasOwnRowHeight", true},
        {"tradesTable", "ShowCursor", false},
        {"tradesTable", "ShowCursorBorders", false},
        {"tradesTable", "ShowSelecting", false},
        {"tradesTable", "FixFirstColumn", true},
        {"tradesTable", "DefRowHeight", 18},
        {"tradesTable", "TitleHeight", 21},
        {"tradesTable", "RightAlign", false},
        {"tradesTable", "ShowEndLine", true},
        // Outside 0 to 255: ignored.
        {"tradesTable", "AlphaBlendCol", 220},
        {"tradesTable", "CursorBorderColor", QColor(0, 0, 255)},
        {"tradesTable", "GranColor", QColor(0, 128, 0)},
        {"tradesTable", "VisibleHScroll", false},
        {"tradesTable", "VisibleVScroll", false},
        {"tradesTable", "LastColumnResized", false},
        {"chartPanel", "Title", QString::fromUtf8("График")},
        {"chart", "WindowColor", QColor(192, 192, 192)},
        {"chart", "BackColor", QColor(0, 0, 128)},
        {"chart", "AreaColor", QColor(255, 255, 224)},
        {"chart", "VerticalScaleWidth", 60},
        {"chart", "HorizontalScaleHeight", 30},
        {"chart", "BorderWidth", 4},
        {"chart", "MainLinesFont", FormFont("Arial", 9)},
        {"chart", "AuxLinesFont", FormFont("Arial", 6)},
        {"priceEdit", "Digits", 2},
        {"priceEdit", "ZeroPart", false},
        {"priceEdit", "Increment", 0.25},
        {"priceEdit", "MinValue", 10.0},
        {"priceEdit", "MaxValue", 20.0},
        {"priceEdit", "UseMinValue", true},
        {"priceEdit", "UseMaxValue", true},
        {"priceEdit", "EditorEnabled", false},
        {"priceEdit", "AutoSelect", false},
        // Two decimals are in place when the value comes.
        {"priceEdit", "Value", 12.75},
        {"priceEdit", "text", QString("12.75")},
        // bsNone
        {"folderList", "BorderStyle", 0},
    };
    return values;
}

// Compares a property read through the meta-object with the expected value:
// fonts by family, size and weight, enumerations and sets by their number.
inline void ExpectFormValue(const QObject* object, const FormValue& v)
{
    // Names the object and property in every failure below, since the font and enumeration checks
    // print no name of their own.
    SCOPED_TRACE(std::string(v.object) + "." + v.property);
    // metaObject is virtual, so the component's own properties are found although only a QObject
    // pointer is passed.
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(v.property);
    // An unknown property name gives -1. The assertion leaves this function only, so the caller
    // goes on to the next value.
    ASSERT_GE(index, 0);
    const QMetaProperty p = meta->property(index);
    const QVariant actual = p.read(object);
    // The expected value's type picks the branch. Fonts are compared by parts because QFont's own
    // equality also covers attributes the list says nothing about.
    if (v.value.typeId() == QMetaType::QFont) {
        const QFont expected = v.value.value<QFont>();
        const QFont font = actual.value<QFont>();
        EXPECT_EQ(font.family(), expected.family());
        EXPECT_EQ(font.pointSize(), expected.pointSize());
        EXPECT_EQ(font.bold(), expected.bold());
    } else if (p.isEnumType()) {
        // The property is read back as its enumeration type while the list holds a plain int, so
        // both sides are turned into int first. isEnumType is true for flag sets as well.
        EXPECT_EQ(actual.toInt(), v.value.toInt());
    } else {
        EXPECT_EQ(actual, v.value) << actual.toString().toStdString();
    }
}

// Presence and class come first, then the values, then the nesting. A missing widget ends the
// whole check at its assertion, which keeps the null pointer from being used further down.
inline void ExpectFormComponents(const QWidget* form)
{
    for (const auto& [name, className] : FormClasses()) {
        // findChild searches all levels below the form, so a component is found however deeply it
        // is nested; where it sits is checked separately at the end.
        const QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        // The class name carries its namespace and is that of the object really created, so a
        // plain QWidget standing in for a component fails here.
        EXPECT_STREQ(w->metaObject()->className(), className) << name;
    }
    for (const FormValue& v : FormValues()) {
        const QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(v.object));
        ASSERT_NE(w, nullptr) << v.object;
        ExpectFormValue(w, v);
    }
    // The containers hold what the form put in them.
    const QWidget* hostContents = form->findChild<QWidget*>("panelHostContents");
    ASSERT_NE(hostContents, nullptr);
    // parentWidget gives the direct parent, so the panel must sit in the scroll box's contents
    // widget and not in the scroll box itself.
    EXPECT_EQ(form->findChild<QWidget*>("tradesPanel")->parentWidget(), hostContents);
    EXPECT_EQ(form->findChild<QWidget*>("tradesTable")->parentWidget(), form->findChild<QWidget*>("tradesFrame"));
    // The filter editor likewise keeps its children in an inner contents widget.
    EXPECT_EQ(form->findChild<QWidget*>("filterHint")->parentWidget(),
              form->findChild<QWidget*>("filterEditorContents"));
}

}  // namespace kestra::components::test
