#include "terminal/shell/DefaultParts.h"

#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/Cp1251.h"
#include "platform/ui/Document.h"
#include "platform/ui/QtServices.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/NewsViewer.h"
#include "terminal/shell/NoticeViewerCommand.h"
#include "terminal/shell/SplashDlg.h"

namespace kestra::shell {
namespace {

class StandInDocument : public ui::Document {
public:
    explicit StandInDocument(std::string name) { SetTitle(std::move(name)); }
};

// Lists the unread notices, newest last, read-only.
class StandInNoticeViewer : public ui::View, public INoticeViewer {
public:
    StandInNoticeViewer()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        text_ = new QPlainTextEdit(this);
        text_->setReadOnly(true);
        layout->addWidget(text_);
    }
    bool HasMessages() const override { return unread_ != nullptr; }
    void SetMessages(const std::vector<std::string>* unread) override
    {
        unread_ = unread;
        ShowCurrent();
    }
    void ShowCurrent() override
    {
        QStringList lines;
        if (unread_)
            for (const std::string& text : *unread_)
                lines << QString::fromStdString(cp1251::ToUtf8(text));
        text_->setPlainText(lines.join('\n'));
    }

private:
    const std::vector<std::string>* unread_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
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

std::unique_ptr<ui::DocTemplate> MakeNewsTemplate()
{
    static ui::QtFontDialogService fonts;
    static ui::QtPrintService printer;
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<CNewsDoc>(); };
    f.frame = [] { return new CChildFrame; };
    f.view = [] {
        CBrokerApp* app = CBrokerApp::Get();
        IDataStore* data = app ? app->DataStore() : nullptr;
        return new CNewsEditView(data ? data->NewsSource() : nullptr, &fonts, &printer);
    };
    return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));
}

std::unique_ptr<ui::DocTemplate> MakeStandInNotificationsTemplate()
{
    return MakeNotificationsTemplate([] { return new StandInNoticeViewer; }, DocumentMenu());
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
    parts.frame.toolBars = MainFrameToolBars();
    // Shown from a successful login until the data is ready (or a click).
    parts.frame.makeSplash = [](QWidget* parent) -> std::unique_ptr<QWidget> {
        auto splash = std::make_unique<CDlgSplash>(parent);
        splash->CreateModeless();
        return splash;
    };
    parts.docTemplate = [](const TemplateDesc& desc) {
        return desc.kind == TemplateKind::News ? MakeNewsTemplate() : MakeStandInTemplate(desc.document);
    };
    parts.lazyTemplate = [](std::string_view viewClass) {
        return viewClass == kNotificationsViewClass ? MakeStandInNotificationsTemplate()
                                                    : MakeStandInTemplate(viewClass);
    };
    return parts;
}

}  // namespace kestra::shell
