/*
 * Checks the filter container and its seven cell editors by driving real widgets with simulated
 * keys. The later tests build a FilterWindow, open a cell of the first row through StartEdit, send
 * keys, and read the stored text after EndEdit or the Enter key. The default QLocale is shared
 * state that decides the decimal separator, so FilterWindow sets the C locale before it creates
 * the editors.
 */
#include "zivozarivid/components/UniversalFilters.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "zivozarivid/components/FloatEdit.h"

namespace kestra::components {
namespace {

TEST(UniversalFiltersTest, EditorsAreCreatedWithTheContainer)
{
    QWidget owner;
    auto* filters = new TUniversalFilterEditor(&owner);
    EXPECT_EQ(filters->parentWidget(), &owner);
    EXPECT_EQ(filters->size(), QSize(277, 95));
    EXPECT_TRUE(filters->Grids().empty());
    const auto& editors = filters->Editors();
    ASSERT_EQ(editors.size(), 7u);
    EXPECT_EQ(editors[0], filters->TextEditor());
    EXPECT_EQ(editors[1], filters->CheckBoxEditor());
    EXPECT_EQ(editors[2], filters->SpinEditor());
    EXPECT_EQ(editors[3], filters->FloatEditor());
    EXPECT_EQ(editors[4], filters->ComboEditor());
    EXPECT_EQ(editors[5], filters->DateEditor());
    EXPECT_EQ(editors[6], filters->TimeEditor());
    EXPECT_EQ(filters->SpinEditor()->CellEditorForm(), "TSpinFormInplace");
    EXPECT_EQ(filters->FloatEditor()->CellEditorForm(), "TFloatFormInplace");
}

TEST(UniversalFiltersTest, OnAFormBeingDesignedAFramedWindowColouredRectangle)
{
    QWidget owner;
    auto* filters = new TUniversalFilterEditor(&owner);
    // With the frame switched off, the dark edge checked below can't come from the frame shape.
    filters->setFrameShape(QFrame::NoFrame);
    filters->SetDesigning(true);
    const QImage shot = filters->grab().toImage();
    const QRgb window = filters->palette().color(QPalette::Base).rgb();
    const QRgb shadow = filters->palette().color(QPalette::Dark).rgb();
    // If the palette gave both colours the same value, the pixel checks couldn't tell the edge
    // from the inside.
    ASSERT_NE(window, shadow);
    EXPECT_EQ(shot.pixel(0, 0), shadow);
    EXPECT_EQ(shot.pixel(276, 94), shadow);
    EXPECT_EQ(shot.pixel(0, 50), shadow);
    EXPECT_EQ(shot.pixel(100, 50), window);
}

// Number texts as a locale with the given decimal point writes them.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
    // Leaves the C locale as the default, not the one found by the constructor.
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

TEST(UniversalFiltersTest, NumberCellTextsWithACommaSeparator)
{
    LocaleScope russian{QLocale(QLocale::Russian, QLocale::Russia)};
    EXPECT_EQ(CellTextToNumber("1,25"), 1.25);
    // The point is no decimal separator in this locale, so the text as a whole fails to parse and
    // gives 0, not 1.
    EXPECT_EQ(CellTextToNumber("1.25"), 0);
    EXPECT_EQ(NumberToCellText(1.25), "1,25");
}

TEST(UniversalFiltersTest, NumberCellTexts)
{
    LocaleScope c{QLocale::c()};
    EXPECT_EQ(CellTextToNumber("1.25"), 1.25);
    EXPECT_EQ(CellTextToNumber(" -3 "), -3);
    EXPECT_EQ(CellTextToNumber("abc"), 0);
    EXPECT_EQ(CellTextToNumber(""), 0);
    EXPECT_EQ(NumberToCellText(1.25), "1.25");
    EXPECT_EQ(NumberToCellText(2), "2");
    EXPECT_EQ(NumberToCellText(0.001), "0.001");
}

// A filter grid inside the container, one column per cell editor.
class FilterWindow {
public:
    FilterWindow() : host(std::make_unique<QWidget>())
    {
        QLocale::setDefault(QLocale::c());
        filters = new TUniversalFilterEditor(host.get());
        filters->resize(600, 200);
        grid = new TUniversalFilterGrid(2, 7);
        // setWidget hands the grid to the container, which itself belongs to host, so destroying
        // host frees both.
        filters->setWidget(grid);
        filters->setWidgetResizable(true);
        filters->Grids().push_back(grid);
        filters->ComboEditor()->Items = {QString::fromUtf8("Да"), QString::fromUtf8("Нет")};
        for (int c = 0; c < 7; ++c) {
            // The column number is the index into Editors(), so a case's column picks the editor:
            // 2 is the spin editor, 3 the float editor, 4 the combo box. Setting a delegate
            // doesn't pass its ownership to the grid.
            grid->setItemDelegateForColumn(c, filters->Editors()[static_cast<std::size_t>(c)]);
            for (int r = 0; r < 2; ++r)
                grid->setItem(r, c, new QTableWidgetItem);
        }
        host->resize(640, 240);
        host->show();
        host->activateWindow();
        // Without an active window Qt reports no focus widget, and StartEdit would return null.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        grid->setFocus();
    }

    // Opens the cell's editor and returns the control that has the focus.
    QWidget* StartEdit(int column, const QString& cellText)
    {
        grid->item(0, column)->setText(cellText);
        grid->setCurrentCell(0, column);
        grid->editItem(grid->item(0, column));
        return QApplication::focusWidget();
    }
    // Leaving the cell stores the editor's value.
    QString EndEdit(int column)
    {
        // Moves to the second row of the same column; the change of current cell closes the editor
        // and commits its value.
        grid->setCurrentCell(1, column);
        return grid->item(0, column)->text();
    }

    std::unique_ptr<QWidget> host;
    TUniversalFilterEditor* filters;
    TUniversalFilterGrid* grid;
};

TEST(UniversalFiltersTest, NumberEditorsReadAndWriteCells)
{
    struct Case {
        int column;
        const char* cell;
        const char* shown;
        const char* keys;
        const char* written;
    };
    // Text that is no number opens as 0.0 and is stored as 0. Column 2 drops the fraction, so 1.25
    // is shown and stored as 1, and typing 4 after 7 gives 74. Column 3 shows 2 as 2.0 but writes
    // it back as 2.
    const Case cases[] = {
        {3, "abc", "0.0", "", "0"}, {3, "1.25", "1.25", "", "1.25"}, {2, "1.25", "1", "", "1"},
        {2, "7", "7", "4", "74"},   {3, "2", "2.0", "", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        FilterWindow w;
        auto* spin = qobject_cast<QLineEdit*>(w.StartEdit(c.column, QString::fromLatin1(c.cell)));
        auto* edit = dynamic_cast<TFloatSpinEdit*>(spin);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), c.shown);
        // Puts the cursor after the text without selecting it, so the keys append instead of
        // replacing.
        edit->end(false);
        QTest::keyClicks(edit, QString::fromLatin1(c.keys));
        EXPECT_EQ(w.EndEdit(c.column), c.written);
    }
}

TEST(UniversalFiltersTest, SpinningAndEnterStoreTheValue)
{
    FilterWindow w;
    auto* edit = dynamic_cast<TFloatSpinEdit*>(w.StartEdit(3, "1.25"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up);
    // Each press adds 0.001 in this column, so two take 1.25 to 1.252.
    EXPECT_EQ(edit->text(), "1.252");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(w.grid->item(0, 3)->text(), "1.252");

    edit = dynamic_cast<TFloatSpinEdit*>(w.StartEdit(2, "5"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(w.grid->item(0, 2)->text(), "4");
}

TEST(UniversalFiltersTest, OtherEditorsWriteTheirValuesBack)
{
    struct Case {
        int column;
        const char* cell;
        QList<Qt::Key> keys;
        const char* written;
    };
    // Three backspaces clear the old text before ab is typed. Up acts on the first section of the
    // date and of the time: the day goes from 01 to 02, the hour from 10 to 11.
    const Case cases[] = {
        {0, "old", {Qt::Key_End, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_A, Qt::Key_B}, "ab"},
        {1, "0", {Qt::Key_Space}, "1"},
        {1, "1", {Qt::Key_Space}, "0"},
        {4, "Да", {Qt::Key_Down}, "Нет"},
        {5, "01.02.2026", {Qt::Key_Up}, "02.02.2026"},
        {6, "10:00:00", {Qt::Key_Up}, "11:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        FilterWindow w;
        QWidget* editor = w.StartEdit(c.column, QString::fromUtf8(c.cell));
        ASSERT_NE(editor, nullptr);
        // The focus widget is looked up again for each key, because the control that takes keys
        // need not stay the same.
        for (Qt::Key k : c.keys)
            QTest::keyClick(QApplication::focusWidget(), k);
        EXPECT_EQ(w.EndEdit(c.column), QString::fromUtf8(c.written));
    }
}

}  // namespace
}  // namespace kestra::components
