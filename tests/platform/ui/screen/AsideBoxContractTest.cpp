// A box that an event brings, shown aside, held to one contract on the real
// box and on the fake the other tests use: the same cases run on both. The
// box stands open, not modal, leaving the keys where they were, until it is
// clicked; the click closes it and then runs what was to run once it is
// closed, once; boxes stand side by side and close one by one; a box goes
// unclicked with the window it stands over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/testing/FakeServices.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::ui {
namespace {

// The boxes of one service as the trader sees them and clicks them.
class Boxes {
public:
    virtual ~Boxes() = default;
    virtual MessageBoxService& Service() = 0;
    // The texts of the boxes standing open, sorted.
    virtual std::vector<std::string> Open() = 0;
    // A click on the button of the open box with this text.
    virtual void Click(const std::string& text) = 0;
    // Some box standing is modal.
    virtual bool AnyModal() = 0;
    // The windows the open boxes stand over.
    virtual std::vector<QWidget*> Over() = 0;
};

class RealBoxes final : public Boxes {
public:
    ~RealBoxes() override
    {
        for (QMessageBox* box : Shown())
            delete box;
    }
    MessageBoxService& Service() override { return service_; }
    std::vector<std::string> Open() override
    {
        std::vector<std::string> texts;
        for (QMessageBox* box : Shown())
            texts.push_back(cp1251::FromUtf8(box->text().toStdString()));
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    void Click(const std::string& text) override
    {
        for (QMessageBox* box : Shown())
            if (cp1251::FromUtf8(box->text().toStdString()) == text) {
                QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no box stands with " << text;
    }
    bool AnyModal() override
    {
        const std::vector<QMessageBox*> shown = Shown();
        return std::any_of(shown.begin(), shown.end(), [](QMessageBox* b) { return b->isModal(); }) ||
               QApplication::activeModalWidget();
    }
    std::vector<QWidget*> Over() override
    {
        std::vector<QWidget*> over;
        for (QMessageBox* box : Shown())
            over.push_back(box->parentWidget());
        return over;
    }

private:
    static std::vector<QMessageBox*> Shown()
    {
        std::vector<QMessageBox*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) out.push_back(box);
        return out;
    }

    QtMessageBoxService service_;
};

class FakeBoxes final : public Boxes {
public:
    MessageBoxService& Service() override { return fake_; }
    std::vector<std::string> Open() override
    {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& r : fake_.OpenAside())
            texts.push_back(r.text);
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    void Click(const std::string& text) override
    {
        const std::vector<MessageBoxRequest> open = fake_.OpenAside();
        for (std::size_t i = 0; i < open.size(); ++i)
            if (open[i].text == text) {
                fake_.ClickAside(i);
                return;
            }
        ADD_FAILURE() << "no box stands with " << text;
    }
    bool AnyModal() override { return false; }
    std::vector<QWidget*> Over() override { return fake_.OpenAsideOver(); }

private:
    testing::FakeMessageBoxService fake_;
};

// The trader's window, with the field he types in.
struct Window {
    Window()
    {
        auto* layout = new QVBoxLayout(main.get());
        field = new QLineEdit(main.get());
        layout->addWidget(field);
        main->resize(400, 300);
        main->show();
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get(), kestra::ui::test::kWindowSystemWaitMs));
        field->setFocus();
    }
    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();
    QLineEdit* field = nullptr;
};

const std::string kServer = W("Сервер недоступен.");
const std::string kSigning = W("Невозможно подписать заявку.");

struct Case {
    const char* name;
    std::function<void(Boxes&, Window&)> run;
};

const Case kCases[] = {
    {"it stands open, not modal, and leaves the keys in his field",
     [](Boxes& boxes, Window& w) {
         int closed = 0;
         boxes.Service().ShowAside(kServer, MbIcon::None, w.main.get(), [&] { ++closed; });
         test::Drain();
         EXPECT_EQ(boxes.Open(), std::vector<std::string>{kServer});
         EXPECT_EQ(closed, 0);
         EXPECT_FALSE(boxes.AnyModal());
         EXPECT_EQ(QApplication::focusWidget(), w.field);
         QTest::keyClicks(QApplication::focusWidget(), "51");
         EXPECT_EQ(w.field->text(), "51");
         EXPECT_EQ(boxes.Open(), std::vector<std::string>{kServer}) << "the keys closed it";
     }},
    {"a click closes it, then what was to run runs once",
     [](Boxes& boxes, Window& w) {
         int closed = 0;
         std::vector<std::string> openWhenClosed;
         boxes.Service().ShowAside(kServer, MbIcon::None, w.main.get(), [&] {
             ++closed;
             openWhenClosed = boxes.Open();
         });
         boxes.Click(kServer);
         test::Drain();
         EXPECT_EQ(closed, 1);
         EXPECT_EQ(openWhenClosed, std::vector<std::string>{}) << "it ran while the box stood";
         EXPECT_EQ(boxes.Open(), std::vector<std::string>{});
     }},
    {"two stand side by side and close one by one",
     [](Boxes& boxes, Window& w) {
         std::vector<std::string> closed;
         boxes.Service().ShowAside(kServer, MbIcon::None, w.main.get(), [&] { closed.push_back(kServer); });
         boxes.Service().ShowAside(kSigning, MbIcon::Error, w.main.get(), [&] { closed.push_back(kSigning); });
         test::Drain();
         EXPECT_EQ(boxes.Open(), (std::vector<std::string>{kSigning, kServer}));
         boxes.Click(kSigning);
         EXPECT_EQ(closed, std::vector<std::string>{kSigning});
         EXPECT_EQ(boxes.Open(), std::vector<std::string>{kServer});
         boxes.Click(kServer);
         EXPECT_EQ(closed, (std::vector<std::string>{kSigning, kServer}));
         EXPECT_EQ(boxes.Open(), std::vector<std::string>{});
     }},
    {"with no window named it stands over the trader's window, and goes unclicked with it",
     [](Boxes& boxes, Window& w) {
         int closed = 0;
         boxes.Service().ShowAside(kServer, MbIcon::None, nullptr, [&] { ++closed; });
         test::Drain();
         ASSERT_EQ(boxes.Open(), std::vector<std::string>{kServer});
         EXPECT_EQ(boxes.Over(), std::vector<QWidget*>{w.main.get()});
         w.main.reset();
         w.field = nullptr;
         test::Drain();
         EXPECT_EQ(boxes.Open(), std::vector<std::string>{});
         EXPECT_EQ(closed, 0);
     }},
    {"it goes unclicked with the window it stands over",
     [](Boxes& boxes, Window& w) {
         auto over = std::make_unique<QWidget>();
         over->show();
         int closed = 0;
         boxes.Service().ShowAside(kServer, MbIcon::None, over.get(), [&] { ++closed; });
         test::Drain();
         ASSERT_EQ(boxes.Open(), std::vector<std::string>{kServer});
         over.reset();
         test::Drain();
         EXPECT_EQ(boxes.Open(), std::vector<std::string>{});
         EXPECT_EQ(closed, 0);
         w.field->setFocus();
     }},
};

template <class B>
void RunCases()
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Window window;
        B boxes;
        c.run(boxes, window);
        test::FlushDeletes();
    }
}

TEST(AsideBoxContract, TheRealBox) { RunCases<RealBoxes>(); }

TEST(AsideBoxContract, TheFake) { RunCases<FakeBoxes>(); }

// The fake's own bookkeeping: a box shown aside is recorded among the calls
// and takes no answer meant for a box that asks.
TEST(AsideBoxContract, TheFakeKeepsTheScriptForTheBoxesThatAsk)
{
    testing::FakeMessageBoxService fake;
    fake.Script(IDNO);
    fake.ShowAside(kServer, MbIcon::None, nullptr);
    EXPECT_EQ(fake.Show(W("Продолжить?"), "", MbIcon::Question, MbButtons::YesNo), IDNO);
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0].text, kServer);
    ASSERT_EQ(fake.asideCalls.size(), 1u);
    EXPECT_FALSE(fake.ClickAside(1));
    EXPECT_TRUE(fake.ClickAside(0));
    EXPECT_FALSE(fake.ClickAside(0));
}

}  // namespace
}  // namespace kestra::ui
