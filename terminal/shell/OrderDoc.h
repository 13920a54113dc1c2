// The order window's document: it holds nothing of its own, but carries the
// window's key ("ORDERS"), under which the window's placement is kept with
// the layout, one placement for every profile.
#pragma once
#include <memory>

#include "terminal/shell/DocumentBase.h"

namespace kestra::ui {
class DocTemplate;
}
namespace kestra::orderforms {
class COrderFrame;
}

namespace kestra::shell {

// The window's split between the form and the pocket is kept with its
// settings, under the same key.
class COrderDoc : public CDocumentBase, public IPanesSettingsDocument {
public:
    bool OnNewDocument() override;
    IPanesSettingsDocument* AsPanes() override { return this; }
    int GetSplitterPos() const override;
    void ApplySplitterPos(int pixels) override;

private:
    orderforms::COrderFrame* Window() const;
};

// The order window's template: its documents. The window's panes are made
// by the order window of the running terminal (ShellOrderWindow), which
// needs the order services the template cannot know.
std::unique_ptr<ui::DocTemplate> MakeOrderTemplate();

class CBrokerApp;
// The open order window; null when there is none.
orderforms::COrderFrame* OpenOrderWindow(const CBrokerApp& app);
// An open order window shows its form again, so that the form's lists
// follow a changed instrument or client filter.
void ReloadOrderForm(const CBrokerApp& app);
// An open order window's form refills its lists from the reloaded reference
// tables, keeping each choice by its key.
void RefillOrderForm(const CBrokerApp& app);

}  // namespace kestra::shell
