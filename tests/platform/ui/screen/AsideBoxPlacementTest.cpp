// Where a box that an event brings stands over the window the trader works
// in, on a real X server: clear of the fields he sees, and only of those. A
// form scrolled down in its pane has fields above the pane's view, which are
// not on the screen: the room over the main window's bars, where they would
// lie, is free for the box, and the box stands there rather than over the
// fields in sight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/QtServices.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::ui {
namespace {

// The main window: a bar across its top, then the child window area with
// the trader's form maximised in it. The form's pane is scrolled down by
// kScrolled: the rows of fields above its view lie, out of sight, over the
// bar and the form's caption; in view are an empty band at the top, two
// rows of fields across the middle of the main window and one across the
// bottom of the view, where he types.
struct ScrolledForm {
    static constexpr int kScrolled = 300;

    ScrolledForm()
    {
        main->setGeometry(40, 60, 640, 480);
        auto* layout = new QVBoxLayout(main.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* bar = new QWidget;
        bar->setFixedHeight(40);
        layout->addWidget(bar);
        area = new QMdiArea;
        layout->addWidget(area);
        pane = new QScrollArea;
        auto* content = new QWidget;
        pane->setWidget(content);
        form = area->addSubWindow(pane);
        form->showMaximized();
        main->show();
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get(), kestra::ui::test::kWindowSystemWaitMs));

        const QSize view = pane->maximumViewportSize() - QSize(pane->verticalScrollBar()->sizeHint().width(), 0);
        content->resize(view.width(), view.height() + kScrolled);
        const auto row = [&](int top) {
            for (int column = 0; column < 4; ++column) {
                auto* edit = new QLineEdit(content);
                edit->setGeometry(10 + column * (view.width() - 20) / 4, top, (view.width() - 20) / 4 - 10, 40);
                edit->show();
                fields.push_back(edit);
                typing = edit;
            }
        };
        for (int top = kScrolled - 290; top < kScrolled; top += 60)
            row(top);
        row(kScrolled + 120);
        row(kScrolled + 200);
        row(kScrolled + view.height() - 50);
        pane->verticalScrollBar()->setValue(kScrolled);
        EXPECT_EQ(pane->verticalScrollBar()->value(), kScrolled);
        QTest::mouseClick(typing, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), typing);
    }
    // What of a field is on the screen: the part inside the pane's view.
    QRect InSight(QWidget* field) const
    {
        const QRect view(pane->viewport()->mapToGlobal(QPoint(0, 0)), pane->viewport()->size());
        return view & QRect(field->mapToGlobal(QPoint(0, 0)), field->size());
    }

    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();
    QMdiArea* area = nullptr;
    QScrollArea* pane = nullptr;
    QMdiSubWindow* form = nullptr;
    std::vector<QLineEdit*> fields;
    QLineEdit* typing = nullptr;
};

QMessageBox* ShownBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

TEST(AsideBoxPlacement, FieldsScrolledOutOfTheFormsPaneLeaveTheirRoomToTheBox)
{
    ScrolledForm w;
    int out = 0;
    int inSight = 0;
    for (QLineEdit* f : w.fields)
        (w.InSight(f).isEmpty() ? out : inSight) += 1;
    ASSERT_EQ(out, 20) << "the top rows are not scrolled out of the view";
    ASSERT_EQ(inSight, 12);

    QtMessageBoxService service;
    service.ShowAside(W("Сервер недоступен."), MbIcon::None, w.main.get(), {});
    ASSERT_TRUE(test::WaitFor([] { return ShownBox() != nullptr; }));
    QMessageBox* box = ShownBox();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box, kestra::ui::test::kWindowSystemWaitMs));
    const QRect place = box->frameGeometry();
    // The bar, the form's caption and the empty band in view can hold it.
    ASSERT_LE(place.height(), 160);
    for (QLineEdit* f : w.fields)
        EXPECT_FALSE(place.intersects(w.InSight(f))) << "the box hides a field in sight";
    EXPECT_TRUE(w.main->frameGeometry().intersects(place)) << "the box stands away from the main window";
    EXPECT_EQ(QApplication::focusWidget(), w.typing) << "the box took the keys";
    QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
    EXPECT_TRUE(test::WaitFor([] { return ShownBox() == nullptr; }));
}

}  // namespace
}  // namespace kestra::ui
