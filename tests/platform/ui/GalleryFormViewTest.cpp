// Gallery: a form view in an MDI child frame and in a splitter pane, its
// form replaced in place when the kind changes (as the order window does),
// and a command the form posts to itself. New form views copy this pattern.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

namespace kestra::ui {
namespace {

using testing::Choose;
using testing::Type;

enum : int {
    IDD_FORM_LIMIT = 7101,
    IDD_FORM_MARKET = 7102,
    IDC_FORM_KIND = 1201,  // combo: the form kind (item data = form id)
    IDC_FORM_PRICE = 1202,
    IDC_FORM_QUANTITY = 1203,
    ID_KIND_CHANGED = 33195,  // posted by the form to itself
    ID_FORM_SEND = 33196,
};

// The document both panes show; the forms read and write it.
class OrderDoc : public Document {
public:
    int kind = IDD_FORM_LIMIT;
    double price = 100;
    int quantity = 1;
    std::vector<std::string> log;
};

class OrderForm : public Form {
public:
    OrderForm(int id, OrderDoc& doc) : Form(id), doc_(doc)
    {
        auto* layout = new QVBoxLayout(this);
        auto* kind = new QComboBox;
        FillCombo(kind, {{W("Лимитная"), IDD_FORM_LIMIT}, {W("Рыночная"), IDD_FORM_MARKET}});
        SetControlId(kind, IDC_FORM_KIND);
        layout->addWidget(kind);
        if (id == IDD_FORM_LIMIT) {
            auto* price = new QLineEdit;
            SetControlId(price, IDC_FORM_PRICE);
            layout->addWidget(price);
        }
        auto* quantity = new QLineEdit;
        SetControlId(quantity, IDC_FORM_QUANTITY);
        layout->addWidget(quantity);
        // Choosing another kind: the form posts itself a command, which runs
        // once this handler (and the combo's own processing) is over.
        connect(kind, &QComboBox::activated, this, [this] {
            doc_.log.push_back("activated");
            PostCommand(ID_KIND_CHANGED);
            doc_.log.push_back("handler done");
        });
        OnCommand(ID_KIND_CHANGED, [this] { OnKindChanged(); });
        OnCommand(ID_FORM_SEND, [this] {
            if (UpdateData(true)) doc_.log.push_back("send " + std::to_string(doc_.quantity));
        });
    }

    void DoDataExchange(DataExchange& dx) override
    {
        dx.ComboData(IDC_FORM_KIND, doc_.kind);
        if (FormId() == IDD_FORM_LIMIT) dx.Double(IDC_FORM_PRICE, doc_.price);
        dx.Int(IDC_FORM_QUANTITY, doc_.quantity);
        dx.MinMax(IDC_FORM_QUANTITY, doc_.quantity, 1, 100);
    }

    void OnKindChanged();

private:
    OrderDoc& doc_;
};

class OrderView : public FormView {
public:
    OrderDoc& Doc() { return static_cast<OrderDoc&>(*GetDocument()); }
    void OnInitialUpdate() override { SetForm(std::make_unique<OrderForm>(Doc().kind, Doc())); }
};

void OrderForm::OnKindChanged()
{
    doc_.log.push_back("kind changed");
    if (!UpdateData(true)) return;
    auto* view = dynamic_cast<FormView*>(parentWidget());
    // The new form takes the old one's place; `this` goes later.
    view->SetForm(std::make_unique<OrderForm>(doc_.kind, doc_));
}

// The order window: the form beside a second pane, in one child frame.
class SplitFrame : public ChildFrame {
public:
    SplitFrame() = default;
};

struct Program {
    Application app;
    MainFrame main;
    DocTemplate* tmpl = nullptr;
    Program()
    {
        app.SetMainWnd(&main);
        tmpl = app.AddDocTemplate(
            std::make_unique<DocTemplate>(129, DocTemplate::Factories{[] { return std::make_unique<OrderDoc>(); },
                                                                      nullptr, [] { return new OrderView; }}));
        main.resize(800, 600);
        main.show();
    }
};

TEST(GalleryFormView, FormInAnMdiChildIsReplacedInPlaceAfterItsHandler)
{
    Program p;
    auto* doc = static_cast<OrderDoc*>(p.tmpl->OpenNew(p.main));
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<OrderView*>(doc->GetViews().front());
    QPointer<Form> first = view->GetForm();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FormId(), IDD_FORM_LIMIT);
    EXPECT_EQ(first->Control<QLineEdit>(IDC_FORM_PRICE)->text(), "100");
    const QRect place = first->geometry();

    Type(*first, IDC_FORM_QUANTITY, "5");
    Choose(*first, IDC_FORM_KIND, 1);
    // Posted: nothing has happened yet beyond the handler.
    EXPECT_EQ(doc->log, (std::vector<std::string>{"activated", "handler done"}));
    EXPECT_EQ(view->GetForm(), first);
    ASSERT_TRUE(test::WaitFor([&] { return first.isNull(); }));

    EXPECT_EQ(doc->log.back(), "kind changed");
    Form* second = view->GetForm();
    EXPECT_EQ(second->FormId(), IDD_FORM_MARKET);
    EXPECT_EQ(second->parentWidget(), view);
    EXPECT_EQ(second->Control(IDC_FORM_PRICE), nullptr);
    EXPECT_EQ(second->Control<QLineEdit>(IDC_FORM_QUANTITY)->text(), "5");
    EXPECT_EQ(FindControl(view, IDC_FORM_PRICE), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(second->geometry().topLeft(), place.topLeft());

    // Commands from the frame's menu reach the form through the view.
    EXPECT_TRUE(p.main.ExecuteCommand(ID_FORM_SEND));
    EXPECT_EQ(doc->log.back(), "send 5");
    EXPECT_TRUE(p.main.UpdateCommand(ID_FORM_SEND).enabled);
}

TEST(GalleryFormView, PostedCommandTravelsOnToTheDocumentAndFrame)
{
    Program p;
    auto* doc = static_cast<OrderDoc*>(p.tmpl->OpenNew(p.main));
    auto* view = static_cast<OrderView*>(doc->GetViews().front());
    doc->OnCommand(40001, [doc] { doc->log.push_back("document"); });
    view->GetParentFrame()->OnCommand(40002, [doc] { doc->log.push_back("frame"); });
    view->GetForm()->PostCommand(40001);
    view->GetForm()->PostCommand(40002);
    EXPECT_TRUE(doc->log.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->log, (std::vector<std::string>{"document", "frame"}));
}

TEST(GalleryFormView, PostedCommandOfAReplacedFormIsDropped)
{
    Program p;
    auto* doc = static_cast<OrderDoc*>(p.tmpl->OpenNew(p.main));
    auto* view = static_cast<OrderView*>(doc->GetViews().front());
    Form* first = view->GetForm();
    first->PostCommand(ID_FORM_SEND);
    view->SetForm(std::make_unique<OrderForm>(IDD_FORM_MARKET, *doc));
    QCoreApplication::processEvents();
    test::FlushDeletes();
    EXPECT_TRUE(doc->log.empty());
}

TEST(GalleryFormView, FormInASplitterPaneValidatesLikeADialog)
{
    Program p;
    testing::DialogScript script;
    auto* doc = static_cast<OrderDoc*>(p.tmpl->CreateDocument());
    auto* frame = new SplitFrame;
    auto* splitter = new QSplitter;
    auto* form = new OrderView;
    auto* other = new View;
    doc->AddView(form);
    doc->AddView(other);
    splitter->addWidget(form);
    splitter->addWidget(other);
    frame->setWidget(splitter);
    p.main.AddChild(frame);
    form->OnInitialUpdate();
    frame->show();
    EXPECT_EQ(form->GetParentFrame(), frame);
    EXPECT_EQ(splitter->indexOf(form), 0);

    Choose(*form->GetForm(), IDC_FORM_KIND, 1);
    Type(*form->GetForm(), IDC_FORM_QUANTITY, "500");
    ASSERT_TRUE(test::WaitFor([&] { return doc->log.size() >= 3; }));
    // Refused: the form stays, the message is ours, the focus on the field.
    EXPECT_EQ(form->GetForm()->FormId(), IDD_FORM_LIMIT);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, W("Введите целое число от 1 до 100."));
    EXPECT_EQ(form->GetForm()->focusWidget(), form->GetForm()->Control(IDC_FORM_QUANTITY));

    Type(*form->GetForm(), IDC_FORM_QUANTITY, "50");
    Choose(*form->GetForm(), IDC_FORM_KIND, 1);
    ASSERT_TRUE(test::WaitFor([&] { return form->GetForm()->FormId() == IDD_FORM_MARKET; }));
    EXPECT_EQ(splitter->indexOf(form), 0);
    EXPECT_EQ(doc->quantity, 50);
}

}  // namespace
}  // namespace kestra::ui
