#include "terminal/shell/FrameConfigShell.h"

#include "terminal/orderforms/OrderWindow.h"
#include "terminal/shell/OrderDoc.h"

#include <QGuiApplication>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "platform/ui/Services.h"
#include "platform/ui/WindowPolicy.h"
#include "terminal/core/Log.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/WindowOpeners.h"

namespace kestra::shell {
namespace {

CBrokerApp* App() { return CBrokerApp::Get(); }

}  // namespace

// The main window as the settings store places it.
class FrameConfigShell::MainWindowPlacement final : public IPlacementWindow {
public:
    WindowRole GetRole() const override { return WindowRole::Main; }
    SWindowPlacement GetPlacement() const override
    {
        SWindowPlacement p;
        CMainFrame* f = MainFrame();
        if (!f) return p;
        // The place the layout asked for while the window manager has not
        // shown it yet, and a maximised or minimised window's normal place
        // fitted to this screen: the toolkit may have taken it from the
        // window manager's first, passing answer.
        const QRect r = f->IsFullScreen() ? f->NormalRect() : ui::NormalPlace(*f);
        p.normal = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        p.showCmd = f->isMinimized() ? SW_SHOWMINIMIZED : f->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        return p;
    }
    void SetPlacement(const SWindowPlacement& placement) override
    {
        CMainFrame* f = MainFrame();
        if (!f || f->IsFullScreen()) return;
        const SRect& r = placement.normal;
        const QRect normal =
            r.Width() > 0 && r.Height() > 0 ? QRect(r.left, r.top, r.Width(), r.Height()) : f->NormalRect();
        Qt::WindowState state = Qt::WindowNoState;
        switch (placement.showCmd) {
        case SW_SHOWMAXIMIZED: state = Qt::WindowMaximized; break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE: state = Qt::WindowMinimized; break;
        default: break;
        }
        // In every state the normal place lands on this screen (a place
        // stored on a larger screen too): it is what a maximised window
        // shows without a window manager, and where it goes back to when the
        // trader restores it. The place and state stand until the window
        // manager shows the window so, whenever it gets to it.
        ui::AskPlace(*f, normal, state);
    }
    void SetFramed() override
    {
        if (CMainFrame* f = MainFrame()) f->SetFramed();
    }
    void EnterFullScreen() override
    {
        if (CMainFrame* f = MainFrame()) f->EnterFullScreen();
    }
};

// A terminal document in the open-window list: its kind and name, and the
// saving of its window and settings.
class FrameConfigShell::LayoutDocument final : public kestra::ILayoutDocument {
public:
    explicit LayoutDocument(CDocumentBase& doc) : doc_(doc) {}
    std::string GetKind() const override { return doc_.GetKind(); }
    std::string GetName() const override
    {
        const std::string& key = doc_.GetKey();
        return key.size() > doc_.GetKind().size() ? key.substr(doc_.GetKind().size() + 1) : std::string();
    }
    void SaveWindowAndSettings() override
    {
        doc_.SaveWindowPlacement(false, false);
        doc_.SaveSettings(false, false);
    }

private:
    CDocumentBase& doc_;
};

FrameConfigShell::FrameConfigShell() : mainWindow_(std::make_unique<MainWindowPlacement>()) {}

FrameConfigShell::~FrameConfigShell() = default;

void FrameConfigShell::ShowMessage(const std::string& text)
{
    if (CBrokerApp* app = App()) {
        app->Boxes().Show(text, {}, ui::MbIcon::Information);
        return;
    }
    // No application to show it: at least the journal file keeps it.
    ExecFlowLogger().Write(text);
}

void FrameConfigShell::SetBusyCursor(bool busy)
{
    if (busy) {
        if (busy_++ == 0) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0 && --busy_ == 0) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void FrameConfigShell::CloseAllWindows()
{
    // The command's own road: the settings, order and grain windows stay,
    // with what the trader has typed in them.
    if (CBrokerApp* app = App()) app->OnCloseAll();
}

bool FrameConfigShell::IsExtraAccountWindowOpen() const
{
    CBrokerApp* app = App();
    return app && app->Openers().tables && app->Openers().tables->IsExtraAccountWindowOpen();
}

void FrameConfigShell::RefreshExtraAccountWindow()
{
    CBrokerApp* app = App();
    if (app && app->Openers().tables) app->Openers().tables->RefreshExtraAccountWindow();
}

void FrameConfigShell::OpenExtraAccountWindow()
{
    CBrokerApp* app = App();
    ITableWindows* tables = app ? app->Openers().tables : nullptr;
    if (!tables) return;
    // A window left open by a profile switch follows the new profile's accounts.
    if (tables->IsExtraAccountWindowOpen())
        tables->RefreshExtraAccountWindow();
    else
        tables->ShowExtraAccountWindow();
}

void FrameConfigShell::SaveExtraAccountPlacement()
{
    CBrokerApp* app = App();
    if (app && app->Openers().tables) app->Openers().tables->SaveExtraAccountPlacement();
}

void FrameConfigShell::RefreshWindowMenu()
{
    if (CBrokerApp* app = App()) app->RebuildMenus();
}

void FrameConfigShell::ShowBar(kestra::MainBar bar, bool show)
{
    if (CMainFrame* f = MainFrame()) {
        if (bar == kestra::MainBar::StatusBar)
            f->statusBar()->setVisible(show);
        else
            f->ShowBar(bar == kestra::MainBar::ToolBar ? f->MainToolBar() : f->ChartToolBar(), show);
    }
}

std::optional<bool> FrameConfigShell::IsBarVisible(kestra::MainBar bar) const
{
    CMainFrame* f = MainFrame();
    if (!f) return std::nullopt;
    if (bar == kestra::MainBar::StatusBar) return !f->statusBar()->isHidden();
    return !(bar == kestra::MainBar::ToolBar ? f->MainToolBar() : f->ChartToolBar())->isHidden();
}

void FrameConfigShell::RecalcMainLayout()
{
    if (CMainFrame* f = MainFrame()) f->DockToolbars();
}

IPlacementWindow* FrameConfigShell::GetMainWindow() { return MainFrame() ? mainWindow_.get() : nullptr; }

void FrameConfigShell::MaximizeMainWindow()
{
    if (CMainFrame* f = MainFrame(); f && !f->IsFullScreen()) f->showMaximized();
}

void FrameConfigShell::SetSpeedIndicator(int low, int high, int position)
{
    if (CMainFrame* f = MainFrame()) {
        f->SetProgressRange(low, high);
        f->SetProgressPos(position);
    }
}

void FrameConfigShell::SetWindowSnapping(bool on) { CDiaMDIChild::SetSnapByDefault(on); }

int FrameConfigShell::SelectCertificate() { return chooseCertificate_ ? chooseCertificate_() : 0; }

bool FrameConfigShell::GetFeedDecisionFlag() const { return MainFrame() && MainFrame()->GetFeedDecision(); }

void FrameConfigShell::SetFeedDecisionFlag(bool set)
{
    if (CMainFrame* f = MainFrame()) f->SetFeedDecision(set);
}

void FrameConfigShell::RefreshPocketView()
{
    // An open order window lists the pocket read back anew.
    CBrokerApp* app = App();
    if (orderforms::COrderFrame* window = app ? OpenOrderWindow(*app) : nullptr) window->GetPocketView()->Reload();
}

void FrameConfigShell::ShowSettingsWindow(std::string_view page)
{
    CBrokerApp* app = App();
    if (!app || !app->Openers().settings) return;
    app->Openers().settings->ShowSettings(page == "MetaStock" ? SettingsPage::MetaStockExport
                                                              : SettingsPage::Connection);
}

void FrameConfigShell::BringSettingsWindowToTop()
{
    CBrokerApp* app = App();
    if (app && app->Openers().settings) app->Openers().settings->BringSettingsToTop();
}

std::vector<kestra::ILayoutDocument*> FrameConfigShell::GetChildDocumentsTopFirst()
{
    listed_.clear();
    std::vector<kestra::ILayoutDocument*> out;
    CBrokerApp* app = App();
    if (!app) return out;
    for (ui::Document* doc : app->ChildDocumentsTopFirst()) {
        auto* base = dynamic_cast<CDocumentBase*>(doc);
        // Windows without a kind (stand-ins, pop-ups) are not part of a layout.
        if (!base || base->GetKind().empty()) continue;
        listed_.push_back(std::make_unique<LayoutDocument>(*base));
        out.push_back(listed_.back().get());
    }
    return out;
}

void FrameConfigShell::StackLayoutWindows(const std::vector<kestra::LayoutItem>& bottomFirst)
{
    CBrokerApp* app = App();
    CMainFrame* main = MainFrame();
    if (!app || !main) return;
    // Each item's window is the open document of that kind and name, as the
    // save lists it.
    std::vector<ui::ChildFrame*> frames;
    for (const kestra::LayoutItem& item : bottomFirst)
        for (ui::Document* doc : app->ChildDocumentsTopFirst()) {
            auto* base = dynamic_cast<CDocumentBase*>(doc);
            if (!base || base->GetKind() != item.kind || LayoutDocument(*base).GetName() != item.name) continue;
            if (ui::ChildFrame* frame = base->GetFrame();
                frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
                frames.push_back(frame);
            break;
        }
    main->BringUpLayout(frames);
}

void FrameConfigShell::OpenJournalWindow()
{
    if (CBrokerApp* app = App()) app->RestoreLayoutWindow("TBL", "!LOG!");
}

void FrameConfigShell::OpenComputedTableWindow(const std::string& name)
{
    if (CBrokerApp* app = App()) app->RestoreLayoutWindow("TBL", name);
}

void FrameConfigShell::OpenTableWindow(const std::string& name)
{
    if (CBrokerApp* app = App()) app->RestoreLayoutWindow("TBL", name);
}

void FrameConfigShell::OpenChartWindow(const std::string& name, char)
{
    if (CBrokerApp* app = App()) app->RestoreLayoutWindow("CH", name);
}

}  // namespace kestra::shell
