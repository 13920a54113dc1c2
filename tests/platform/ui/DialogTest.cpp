#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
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

// An answer taken back because its dialog never opened answers no later run
// of that dialog, and is not counted as one left unused.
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
