#include "terminal/shell/DefaultParts.h"

#include <QStatusBar>
#include <QToolBar>

#include "platform/ui/Document.h"
#include "terminal/shell/ConfigSettingsStore.h"

namespace kestra::shell {
namespace {

class StandInDocument : public ui::Document {
public:
    explicit StandInDocument(std::string name) { SetTitle(std::move(name)); }
};

// What the settings store asks of the main window, answered by the frame of
// the running application when there is one.
class FrameConfigShell : public kestra::IConfigShell {
public:
    void ShowBar(kestra::MainBar bar, bool show) override
    {
        if (CMainFrame* f = Frame()) {
            if (bar == kestra::MainBar::StatusBar)
                f->statusBar()->setVisible(show);
            else
                f->ShowBar(bar == kestra::MainBar::ToolBar ? f->MainToolBar() : f->ChartToolBar(), show);
        }
    }
    std::optional<bool> IsBarVisible(kestra::MainBar bar) const override
    {
        CMainFrame* f = Frame();
        if (!f)
            return std::nullopt;
        if (bar == kestra::MainBar::StatusBar)
            return !f->statusBar()->isHidden();
        return !(bar == kestra::MainBar::ToolBar ? f->MainToolBar() : f->ChartToolBar())->isHidden();
    }
    void RecalcMainLayout() override
    {
        if (CMainFrame* f = Frame())
            f->DockToolbars();
    }
    void SetSpeedIndicator(int low, int high, int position) override
    {
        if (CMainFrame* f = Frame()) {
            f->SetProgressRange(low, high);
            f->SetProgressPos(position);
        }
    }
    bool GetFeedDecisionFlag() const override { return Frame() && Frame()->GetFeedDecision(); }
    void SetFeedDecisionFlag(bool set) override
    {
        if (CMainFrame* f = Frame())
            f->SetFeedDecision(set);
    }

private:
    static CMainFrame* Frame()
    {
        CBrokerApp* app = CBrokerApp::Get();
        return app ? app->GetMainFrame() : nullptr;
    }
};

}  // namespace

std::unique_ptr<ui::DocTemplate> MakeStandInTemplate(std::string_view documentName)
{
    std::string name(documentName);
    ui::DocTemplate::Factories f;
    f.document = [name] { return std::make_unique<StandInDocument>(name); };
    f.view = [] { return new ui::View; };
    return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));
}

BrokerAppParts DefaultParts()
{
    BrokerAppParts parts;
    static FrameConfigShell frameShell;
    parts.settingsStore = [](const std::filesystem::path& programFolder) {
        kestra::ConfigEnvironment env;
        env.programFolder = programFolder;
        env.services.shell = &frameShell;
        return std::make_unique<ConfigSettingsStore>(std::make_unique<CConfig>(std::move(env)));
    };
    parts.docTemplate = [](const TemplateDesc& desc) { return MakeStandInTemplate(desc.document); };
    parts.lazyTemplate = [](std::string_view viewClass) { return MakeStandInTemplate(viewClass); };
    return parts;
}

}  // namespace kestra::shell
