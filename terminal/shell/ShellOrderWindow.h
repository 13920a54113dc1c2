// The order window of the running terminal: one per program, made in the
// main window when the first order is handed to it, forms taken from the
// registry the order forms fill. Its document is one of the order-window
// template's, so its placement is kept with the layout.
#pragma once
#include <memory>
#include <string>

#include <QPointer>

#include "terminal/orderforms/OrderWindow.h"

namespace kestra::ui {
class ChildFrame;
}

namespace kestra::shell {

class CBrokerApp;

class ShellOrderWindow final : public orders::IOrderWindowOpener {
public:
    ShellOrderWindow(CBrokerApp& app, orders::OrderServices& services, orders::OrderSendServices& send)
        : app_(app), services_(services), send_(send)
    {
    }
    // The window goes with the services it was made on.
    ~ShellOrderWindow() override;
    void ShowOrder(std::unique_ptr<orders::COrderData> order, const std::string& formClass) override;

    orderforms::OrderFormRegistry& Forms() { return forms_; }
    // The open window, null when there is none.
    orderforms::COrderFrame* Window() const { return window_; }
    orders::COrderData* CurrentOrder() const override { return window_ ? window_->Order() : nullptr; }
    // Orders were appended to the pocket: an open window lists them (reading
    // only those) and shows its pocket pane; while the changes are held,
    // once ListPocketChanges or the last LetGoPocketChanges comes.
    void PocketChanged();
    // An import holds the changes and has them listed a batch of orders at
    // a time, so that the list learns of them in batches, not one by one.
    void HoldPocketChanges() { ++held_; }
    void ListPocketChanges();
    void LetGoPocketChanges();
    // Holds the changes of `window` (none: nothing) for as long as it lives.
    class PocketChangesHeld {
    public:
        explicit PocketChangesHeld(ShellOrderWindow* window) : window_(window)
        {
            if (window_) window_->HoldPocketChanges();
        }
        ~PocketChangesHeld()
        {
            if (window_) window_->LetGoPocketChanges();
        }
        PocketChangesHeld(const PocketChangesHeld&) = delete;
        PocketChangesHeld& operator=(const PocketChangesHeld&) = delete;

    private:
        ShellOrderWindow* window_;
    };
    // A collapsed pocket pane (narrower than 10 pixels) is made 450 pixels
    // wide by widening the window.
    void ShowPocketPane();
    // The window for its pocket: made when there is none (its form pane
    // empty), shown, brought to the top and its pocket pane open.
    void ShowPocket();

private:
    orderforms::COrderFrame* Open();
    // Sizes a new window, shows it restored and makes it the active one.
    void Present(orderforms::COrderFrame& window);

    CBrokerApp& app_;
    orders::OrderServices& services_;
    orders::OrderSendServices& send_;
    orderforms::OrderFormRegistry forms_;
    QPointer<orderforms::COrderFrame> window_;
    bool sized_ = false;    // the window has had its first size
    bool placed_ = false;   // the layout gave the window its place and size
    int held_ = 0;          // holds of the pocket's changes
    bool changed_ = false;  // the pocket changed while they were held
};

}  // namespace kestra::shell
