// The order window: the form of the current order's kind on the left, the
// pocket on the right. It owns the order it shows; the pocket's orders stay
// with the data store. Forms come from the registry by the kind's form class;
// a kind whose form is not registered shows an empty form pane. Each form
// is made on a host of its own, bound to the order it edits; the host lets
// go of that order when the form leaves the pane.
#pragma once
#include <memory>
#include <string>

#include <QPointer>

#include "platform/ui/Document.h"
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/OrderWindowOpener.h"

class QSplitter;

namespace kestra::ui {
class ShellService;
}

namespace kestra::orderforms {

class COrderFrame : public ui::View, public orders::IOrderWindowOpener, public orders::IOrderWindowCommands {
public:
    COrderFrame(const OrderFormRegistry& forms, IConfigDataStore& pocket, orders::OrderServices& services,
                orders::OrderSendServices& send, ui::FileDialogService& files, ui::ShellService& shell,
                QWidget* parent = nullptr);
    ~COrderFrame() override;

    ui::FormView* GetFormView() const { return formView_; }
    COrderPortfolioView* GetPocketView() const { return pocket_; }
    // The form of the current order's kind again, on the same order.
    void ReloadForm();
    // The form refills its lists from the reloaded reference tables, keeping
    // each choice by its key (a choice gone is cleared and named).
    void RefillForm();
    // The form pane takes the width its form asks for; the pocket the rest.
    void FitPanes();
    // The pocket pane takes `width` pixels, the form pane the rest.
    void OpenPocketPane(int width);
    // The form pane's width (the splitter's place), kept with the window's
    // settings: 0 before the window is laid out. Set before that, it is
    // taken once the window has its size; set while the window has no
    // order (the placeholder keeps its own width), the first form takes it.
    int FormPaneWidth() const;
    void SetFormPaneWidth(int width);
    // On: the window grows to the height of each form it shows (the program
    // placed it); off: it keeps the height the user or the layout gave it.
    void SetGrowHeight(bool on) { growHeight_ = on; }
    // The width and height the current form needs to show whole.
    int FormWidthNeeded() const;
    int FormHeightNeeded() const;
    QSplitter& Splitter() const { return *splitter_; }
    orders::COrderData* Order() const { return order_.get(); }
    orders::COrderData* CurrentOrder() const override { return order_.get(); }

    void ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass) override;
    // The kind change runs after the form's own handler has returned.
    void PostCommand(unsigned id, unsigned argument) override;
    // Command 33195: the kind in the low 16 bits, 0x10000 keeps the values.
    void OnChangeKind(unsigned argument);

    // What the forms ask of the window.
    void HideWindow();
    // After a send: the window closes when "AutoCloseOrder" is on, and a
    // window hidden for the send closes in any case.
    void CloseAfterSend();
    // The order of the form on screen as the test-order generator takes it
    // (the form's values saved into it); null when the form has no such command.
    orders::COrderData* PrepareTestOrders();
    void CloseWindow();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    class FormHost;
    // Puts the form of `formClass` on the window's order in the form pane;
    // an unregistered class leaves the pane empty.
    void ShowForm(const std::string& formClass);
    // The form that leaves the pane writes nothing more into an order.
    void DetachForm();
    // A form pane width asked for before the splitter had its size.
    void ApplyFormPaneWidth();
    // The form pane is at least as wide as its form needs, the window
    // widening for it.
    void FitFormPane();

    const OrderFormRegistry& forms_;
    orders::OrderServices& services_;
    orders::OrderSendServices& send_;
    ui::ShellService& shell_;  // opens the forms' web addresses
    // The form pane's width before the first form (an empty placeholder).
    static constexpr int kPlaceholderWidth = 150;

    QSplitter* splitter_;
    ui::FormView* formView_;  // pane (0,0)
    COrderPortfolioView* pocket_;
    std::unique_ptr<orders::COrderData> order_;
    QPointer<FormHost> host_;
    int pendingFormWidth_ = 0;
    int keptFormWidth_ = 0;  // the forms' width, kept while the placeholder shows
    bool growHeight_ = false;
};

}  // namespace kestra::orderforms
