// A shown host with the panel manager set up around each test, and panels
// placed on it.
#pragma once
#include <gtest/gtest.h>

#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"

namespace kestra::components {

// Gives each test its own scroll box, registered with the panel manager, for panels to be measured
// against.
class PanelHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitPanelUnit();
        host_ = std::make_unique<TKestraScrollBox>();
        // With no frame the view is the full 600 pixels, so a panel at left 100 can be 500 wide.
        host_->setFrameShape(QFrame::NoFrame);
        host_->resize(600, 400);
        host_->show();
        PanelManager().Host = host_.get();
        PanelManager().HorzScrollBar = host_->horizontalScrollBar();
        PanelManager().VertScrollBar = host_->verticalScrollBar();
    }
    void TearDown() override
    {
        // Destroyed panels leave the manager's lists, so the host goes before the unit is
        // finalized.
        host_.reset();
        FinalizePanelUnit();
    }
    TActivePanel* Panel(int left, int top, int width, int height)
    {
        // The Qt parent owns the panel; tests need not delete it.
        auto* p = new TActivePanel(host_->Client());
        p->Initialize();
        p->ChangeBounds(left, top, width, height);
        p->show();
        return p;
    }
    std::unique_ptr<TKestraScrollBox> host_;
};

}  // namespace kestra::components
