#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kestra::ui {
namespace {

struct LoginData {
    std::string user;
    std::string password;
    int profile = 0;
    int timeout = 30;
    bool remember = false;
};

class LoginLikeDialog : public Dialog {
public:
    explicit LoginLikeDialog(LoginData& data) : data_(data)
    {
        auto* layout = new QVBoxLayout(this);
        auto add = [&](QWidget* w, int id) {
            SetControlId(w, id);
            layout->addWidget(w);
        };
        add(new QLineEdit, 1000);
        add(new QLineEdit, 1001);
        auto* profiles = new QComboBox;
        profiles->addItems({"first", "second", "third"});
        add(profiles, 1002);
        add(new QLineEdit, 1003);
        add(new QCheckBox("remember"), 1004);
    }
    void DoDataExchange(DataExchange& dx) override
    {
        dx.Text(1000, data_.user, 12);
        dx.Text(1001, data_.password, 12);
        dx.Index(1002, data_.profile);
        dx.Int(1003, data_.timeout);
        dx.Check(1004, data_.remember);
    }

private:
    LoginData& data_;
};

TEST(Dialog, ControlsFoundByIdFillAndReturnTheirValues)
{
    LoginData data;
    data.user = W("Иванов");
    data.profile = 1;
    LoginLikeDialog dlg(data);
    dlg.CreateModeless();
    ASSERT_NE(dlg.Control<QLineEdit>(1000), nullptr);
    EXPECT_EQ(dlg.Control<QLineEdit>(1000)->text().toStdString(), "Иванов");
    EXPECT_EQ(dlg.Control<QComboBox>(1002)->currentIndex(), 1);
    EXPECT_EQ(dlg.Control<QLineEdit>(1003)->text().toStdString(), "30");
    EXPECT_EQ(dlg.Control(9999), nullptr);

    dlg.Control<QLineEdit>(1000)->setText("Петров-Водкин-Сидоров");  // longer than 12
    dlg.Control<QLineEdit>(1001)->setText("SECRET");
    dlg.Control<QComboBox>(1002)->setCurrentIndex(2);
    dlg.Control<QLineEdit>(1003)->setText(" 45 ");
    dlg.Control<QCheckBox>(1004)->setChecked(true);
    dlg.OnOK();

    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(data.user, W("Петров-Водки"));
    EXPECT_EQ(data.password, "SECRET");
    EXPECT_EQ(data.profile, 2);
    EXPECT_EQ(data.timeout, 45);
    EXPECT_TRUE(data.remember);
}

TEST(Dialog, RefusedValueKeepsTheDialogOpen)
{
    LoginData data;
    LoginLikeDialog dlg(data);
    testing::DialogScript script;
    dlg.CreateModeless();
    dlg.Control<QLineEdit>(1003)->setText("12x");
    dlg.OnOK();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(data.timeout, 30);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Введите целое число."));
    dlg.OnCancel();
    EXPECT_EQ(dlg.result(), IDCANCEL);
    EXPECT_FALSE(dlg.isVisible());
}

// A dialog of stored values whose controls let the user type less than a
// stored value may hold: a name of 12 characters at most, an addressee of
// 5 in an editable box, a count of 3 digits the edit itself limits, and a
// spin of 0 to 60.
struct StoredValues {
    std::string name;
    std::string addressee;
    int count = 0;
    int minutes = 0;
};

class StoredValuesDialog : public Dialog {
public:
    explicit StoredValuesDialog(StoredValues& data) : data_(data)
    {
        auto* layout = new QVBoxLayout(this);
        auto add = [&](QWidget* w, int id) {
            SetControlId(w, id);
            layout->addWidget(w);
        };
        add(new QLineEdit, 2000);
        auto* box = new QComboBox;
        box->setEditable(true);
        add(box, 2001);
        auto* count = new QLineEdit;
        count->setMaxLength(3);
        add(count, 2002);
        auto* spin = new QSpinBox;
        spin->setRange(0, 60);
        add(spin, 2003);
    }
    void DoDataExchange(DataExchange& dx) override
    {
        dx.Text(2000, data_.name, 12);
        dx.Text(2001, data_.addressee, 5);
        dx.Int(2002, data_.count);
        dx.Int(2003, data_.minutes);
    }

private:
    StoredValues& data_;
};

// A stored value longer or larger than its control lets the user enter is
// shown whole and read back whole: never cut to the edit's limit or held to
// the spin's range, so that OK keeps what was stored.
TEST(Dialog, AStoredValueBeyondItsControlIsShownAndKeptWhole)
{
    StoredValues data{W("ПЕТРОВ-ВОДКИН-СИДОРОВ"), "ABCDEFG", 1000, 90};
    StoredValuesDialog dlg(data);
    dlg.CreateModeless();
    EXPECT_EQ(dlg.Control<QLineEdit>(2000)->text().toStdString(), "ПЕТРОВ-ВОДКИН-СИДОРОВ");
    EXPECT_EQ(dlg.Control<QComboBox>(2001)->currentText().toStdString(), "ABCDEFG");
    EXPECT_EQ(dlg.Control<QLineEdit>(2002)->text().toStdString(), "1000");
    EXPECT_EQ(dlg.Control<QSpinBox>(2003)->value(), 90);
    data = {};
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(data.name, W("ПЕТРОВ-ВОДКИН-СИДОРОВ"));
    EXPECT_EQ(data.addressee, "ABCDEFG");
    EXPECT_EQ(data.count, 1000);
    EXPECT_EQ(data.minutes, 90);
}

// Once the user's edits bring a value within the control's limit, the limit
// holds again for what the user types; a value within it is shown as it is.
TEST(Dialog, TheLimitHoldsAgainOnceTheValueIsWithinIt)
{
    StoredValues data{W("ПЕТРОВ-ВОДКИН-СИДОРОВ"), "ABCDEFG", 1000, 90};
    StoredValuesDialog dlg(data);
    dlg.CreateModeless();
    auto* name = dlg.Control<QLineEdit>(2000);
    name->setText(QString::fromUtf8("ПЕТРОВ"));
    name->setText(QString::fromUtf8("ПЕТРОВ-ВОДКИН-СИДОРОВ"));
    EXPECT_EQ(name->text().toStdString(), "ПЕТРОВ-ВОДКИ") << "typed beyond 12 characters";
    auto* spin = dlg.Control<QSpinBox>(2003);
    spin->setValue(30);
    spin->setValue(90);
    EXPECT_EQ(spin->value(), 60) << "stepped beyond 60";
    auto* count = dlg.Control<QLineEdit>(2002);
    count->setText("12");
    count->setText("12345");
    EXPECT_EQ(count->text().toStdString(), "123");

    // Shown again: a value within the limit as it is, a longer one whole.
    StoredValues again{W("ИВАНОВ"), "AB", 7, 5};
    StoredValuesDialog second(again);
    second.CreateModeless();
    EXPECT_EQ(second.Control<QLineEdit>(2000)->maxLength(), 12);
    EXPECT_EQ(second.Control<QSpinBox>(2003)->maximum(), 60);
    data.name = W("АБВГДЕЁЖЗИЙКЛМН");
    dlg.UpdateData(false);
    EXPECT_EQ(name->text().toStdString(), "АБВГДЕЁЖЗИЙКЛМН");
}

// An answer taken back because its dialog never opened answers no later run
// of that dialog, and is not counted as one left unused.
// A dialog whose cancel asks first, as a mandatory offer does.
class AskingDialog : public Dialog {
public:
    void OnCancel() override
    {
        ++asked;
        if (ShowBox(this, "sure?", MbIcon::Warning, MbButtons::YesNo) == IDYES) EndDialog(IDCANCEL);
    }
    int asked = 0;
};

// The program's end with a box open over a dialog: both end as cancelled,
// the box first, and the dialog without its question.
TEST(EndModalWindows, EndsTheBoxAndTheDialogUnderItAsCancelledWithoutAsking)
{
    AskingDialog dialog;
    int boxAnswer = -1;
    QMetaObject::invokeMethod(
        &dialog,
        [&] {
            QMetaObject::invokeMethod(
                &dialog, [] { EndModalWindows(); }, Qt::QueuedConnection);
            boxAnswer = ShowBox(&dialog, "over it", MbIcon::Information, MbButtons::YesNo);
        },
        Qt::QueuedConnection);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(boxAnswer, IDCANCEL);
    EXPECT_EQ(dialog.asked, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(EndModalWindows, EndsAPopUpMenuWithNothingChosen)
{
    QMenu menu;
    menu.addAction("item");
    QMetaObject::invokeMethod(
        &menu, [] { EndModalWindows(); }, Qt::QueuedConnection);
    EXPECT_EQ(menu.exec(QPoint(10, 10)), nullptr);
}

TEST(Dialog, AnAnswerTakenBackAnswersNoLaterRun)
{
    LoginData data;
    LoginLikeDialog dlg(data);
    dlg.SetDialogId(77);
    testing::DialogScript script;
    bool answered = false;
    script.Answer(77, IDOK, [&](Dialog&) { answered = true; });
    EXPECT_EQ(script.DropUnused(77), 1u);
    EXPECT_EQ(script.DropUnused(77), 0u);
    EXPECT_TRUE(script.Problems().empty());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(answered);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{"dialog 77 ran without an answer"});
}

}  // namespace
}  // namespace kestra::ui
