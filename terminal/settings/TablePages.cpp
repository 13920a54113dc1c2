/*
 * Connects the settings pages of a table window, and the frame page of a chart window, to the
 * documents they change. RegisterTablePages stores one factory per page; a factory runs when its
 * page is made, takes the current settings object and returns null if the page doesn't apply to
 * it. Small adapter classes stand between pages and documents: a setter writes the live document
 * and, for several settings, the kept copy as well, then redraws or raises a pending flag. The
 * adapters hold plain references, so a page must not outlive its document.
 */
#include "terminal/settings/TablePages.h"

#include "platform/ui/Services.h"
#include "platform/ui/WindowNudge.h"
#include "terminal/core/Config.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/settings/TableColorsPage.h"
#include "terminal/settings/TableExportPage.h"
#include "terminal/settings/TableFilterPage.h"
#include "terminal/settings/TableFormatPage.h"
#include "terminal/settings/TableSortPage.h"
#include "terminal/settings/WindowColorsPage.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"

#include <QMetaObject>
#include <mutex>

namespace kestra::settings {

namespace {

using tablewindows::CBrokerDoc;

// The table window whose pages are shown; null without one or without a table.
CBrokerDoc* TableWindow()
{
    // A chart window held as the settings object fails this cast. That is how the table pages
    // decline it and how the frame page's factory gets to its chart branch.
    auto* doc = dynamic_cast<CBrokerDoc*>(CConfigSettings::SettingsObject());
    return doc && doc->GetTable() ? doc : nullptr;
}

// The format page's side of a table window.
class BrokerDocFormat final : public ITableFormatDocument {
public:
    explicit BrokerDocFormat(CBrokerDoc& doc) : doc_(doc) {}
    void StoreColumnWidths() override { doc_.StoreColumnWidths(); }
    int AutoSizeMode() const override { return doc_.autoSizeMode; }
    // The mode goes to the live document and to the kept settings, so the two stay in step.
    // Nothing is resized here: the pending flag leaves that to the window.
    void SetAutoSizeMode(int mode) override
    {
        doc_.autoSizeMode = mode;
        doc_.KeptSettings().autoSizeColumns = mode;
        doc_.autoSizePending = true;
    }
    bool AutoScroll() const override { return doc_.autoScroll; }
    int AutoScrollType() const override { return doc_.autoScrollType; }
    void SetAutoScroll(bool on, int type) override
    {
        doc_.autoScroll = on;
        doc_.autoScrollType = type;
    }
    bool ShowRowCount() const override { return doc_.showRowCount; }
    // The title isn't rebuilt here either; titlePending marks it as out of date.
    void SetShowRowCount(bool on) override
    {
        doc_.showRowCount = on;
        doc_.titlePending = true;
    }
    void RequestColumnLayout() override { doc_.columnWidthsPending = true; }

private:
    CBrokerDoc& doc_;
};

// The open table windows.
std::vector<CBrokerDoc*> TableWindows()
{
    // A fresh list of borrowed pointers. Use it at once and don't store it, since a window may
    // close later.
    std::vector<CBrokerDoc*> out;
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    ui::DocTemplate* t = app ? app->GetTemplate(shell::TemplateKind::Tables) : nullptr;
    // Without an application object or a table template the result is empty, so callers simply
    // loop over nothing.
    if (!t) return out;
    // Documents that are closing or have no table are left out. Callers such as RefreshAllGrids
    // rely on this and use GetTable() without a null check.
    for (ui::Document* d : t->Documents())
        if (auto* doc = dynamic_cast<CBrokerDoc*>(d); doc && !doc->IsClosing() && doc->GetTable()) out.push_back(doc);
    return out;
}

// The colour page's side of a table window.
class BrokerDocColors final : public ITableColorsDocument {
public:
    explicit BrokerDocColors(CBrokerDoc& doc) : doc_(doc) {}
    std::string TableName() const override { return doc_.TableName(); }
    std::string Kind() const override { return doc_.GetTemplateName(); }
    // Hands out the kept colours themselves, not a copy: what the page writes here is already
    // kept, but the grid and the merge see it only after ApplyColors.
    TableColors& Colors() override { return doc_.KeptSettings().colors; }
    SLogFont Font() const override { return doc_.font; }
    // The font is set in both places before the view is asked to apply it. A document without a
    // view still keeps the font.
    void SetFont(const SLogFont& font) override
    {
        doc_.font = font;
        doc_.KeptSettings().font = font;
        if (tablewindows::CBrokerView* view = doc_.GetView()) view->ApplyFont();
    }
    void ApplyColors() override
    {
        // The colours the merge marks rows with, then the grid's own.
        const TableColors& c = Colors();
        // The dereference is covered by TableWindow and TableWindows, which never pass on a
        // document without a table.
        CTableData& table = *doc_.GetTable();
        {
            // The merge colours are replaced as a group under the rows lock, so code holding that
            // lock can't meet a half-changed set. The block ends before the view and the
            // notification, which therefore run without this guard.
            std::lock_guard lock(table.GetRowsLock());
            auto& merge = table.GetColours();
            // The indices are fixed positions in TableColors: slot 6 becomes newRow and slots 8 to
            // 11 the four below. Changing the order of that array means changing this mapping too.
            merge.newRow = c[6];
            merge.negativeBack = c[8];
            merge.negativeText = c[9];
            merge.priceDown = c[10];
            merge.priceUp = c[11];
        }
        if (tablewindows::CBrokerView* view = doc_.GetView()) view->ApplyTableColors();
        // Views are notified last, when both the merge and the grid have their new colours;
        // earlier, a repaint could mix old and new.
        table.NotifyViews(CTableProcess::kRowsChanged, 0);
    }
    std::vector<std::unique_ptr<ITableColorsDocument>> Others() override
    {
        std::vector<std::unique_ptr<ITableColorsDocument>> out;
        // Each other window gets its own adapter, owned by the caller. Windows without a view are
        // skipped, as they have no grid to recolour.
        for (CBrokerDoc* doc : TableWindows())
            if (doc != &doc_ && doc->GetView()) out.push_back(std::make_unique<BrokerDocColors>(*doc));
        return out;
    }
    void RefreshAllGrids() override
    {
        // Unlike Others, this includes the page's own window.
        for (CBrokerDoc* doc : TableWindows())
            doc->GetTable()->NotifyViews(CTableProcess::kRowsChanged, 0);
    }
    void SaveAsTemplate() override { doc_.SaveSettings(false, true); }
    void CloseSettings() override { CConfigSettings::CloseSettingsWindow(); }

private:
    CBrokerDoc& doc_;
};

// Reads a frame's appearance into the page's form. The five colours go by position: border, active
// title, inactive title, active caption, inactive caption. SetFrameLook unpacks them in the same
// order, so the two must change together. A null frame gives a default FrameLook.
FrameLook FrameLookOf(const CDiaMDIChild* frame)
{
    FrameLook look;
    if (frame) {
        const CDiaMDIChild::Appearance& a = frame->GetAppearance();
        look.colors = {a.border, a.activeTitle, a.inactiveTitle, a.activeCaption, a.inactiveCaption};
        look.captionHeight = a.metrics.captionHeight;
        look.borderWidth = a.metrics.borderWidth;
        look.titleFormat = a.titleFormat;
    }
    return look;
}

// The reverse of FrameLookOf: colors[3], for example, is activeCaption both ways. A null frame is
// ignored, so callers may pass the result of a failed cast.
void SetFrameLook(CDiaMDIChild* frame, const FrameLook& look)
{
    if (!frame) return;
    CDiaMDIChild::Appearance& a = frame->GetAppearance();
    a.border = look.colors[0];
    a.activeTitle = look.colors[1];
    a.inactiveTitle = look.colors[2];
    a.activeCaption = look.colors[3];
    a.inactiveCaption = look.colors[4];
    a.metrics.captionHeight = look.captionHeight;
    a.metrics.borderWidth = look.borderWidth;
    a.titleFormat = look.titleFormat;
    // Must follow the new caption height and border width, which it has to work from, and come
    // before the nudge makes the window use them.
    frame->RecalcCaptionMetrics();
    // The caption and border are measured and drawn anew.
    ui::NudgeWindow(*frame);
}

// The frame page's side of a table window.
class BrokerDocFrame final : public IWindowColorsDocument {
public:
    explicit BrokerDocFrame(CBrokerDoc& doc) : doc_(doc) {}
    bool IsChart() const override { return false; }
    std::string Kind() const override { return doc_.GetTemplateName(); }
    FrameLook Look() const override { return FrameLookOf(Frame()); }
    void SetLook(const FrameLook& look) override { SetFrameLook(Frame(), look); }
    bool Stretch() const override { return doc_.fitColumns; }
    // One value under two names: fitColumns in the live document, resizeTable in the kept
    // settings. The notification then lets the views take up the new state.
    void SetStretch(bool on) override
    {
        doc_.fitColumns = on;
        doc_.KeptSettings().resizeTable = on;
        doc_.GetTable()->NotifyViews(CTableProcess::kRowsChanged, 0);
    }
    std::vector<std::unique_ptr<IWindowColorsDocument>> Others() override
    {
        std::vector<std::unique_ptr<IWindowColorsDocument>> out;
        for (CBrokerDoc* doc : TableWindows())
            if (doc != &doc_ && doc->GetFrame()) out.push_back(std::make_unique<BrokerDocFrame>(*doc));
        return out;
    }
    void SaveAsTemplate() override { doc_.SaveWindowPlacement(false, true); }
    void CloseSettings() override { CConfigSettings::CloseSettingsWindow(); }

private:
    // Looked up anew on each call rather than stored. A missing frame, or one of another class,
    // gives null, which FrameLookOf and SetFrameLook both accept.
    CDiaMDIChild* Frame() const { return dynamic_cast<CDiaMDIChild*>(doc_.GetFrame()); }
    CBrokerDoc& doc_;
};

// The frame page's side of a chart window: the frame only, no grid to stretch.
class ChartDocFrame final : public IWindowColorsDocument {
public:
    explicit ChartDocFrame(CDocumentBase& doc) : doc_(doc) {}
    bool IsChart() const override { return true; }
    std::string Kind() const override { return doc_.GetTemplateName(); }
    FrameLook Look() const override { return FrameLookOf(Frame()); }
    void SetLook(const FrameLook& look) override { SetFrameLook(Frame(), look); }
    bool Stretch() const override { return false; }
    // The page never stretches a chart (it asks IsChart() first).
    void SetStretch(bool) override {}
    // Walks the chart template only, so a look copied to the others from a chart reaches charts
    // and not table windows. Closing charts, charts without a frame and this chart itself are
    // skipped.
    std::vector<std::unique_ptr<IWindowColorsDocument>> Others() override
    {
        std::vector<std::unique_ptr<IWindowColorsDocument>> out;
        shell::CBrokerApp* app = shell::CBrokerApp::Get();
        ui::DocTemplate* t = app ? app->GetTemplate(shell::TemplateKind::Charts) : nullptr;
        if (!t) return out;
        for (ui::Document* d : t->Documents())
            if (auto* doc = dynamic_cast<CDocumentBase*>(d);
                doc && doc != &doc_ && !doc->IsClosing() && doc->GetFrame())
                out.push_back(std::make_unique<ChartDocFrame>(*doc));
        return out;
    }
    void SaveAsTemplate() override { doc_.SaveWindowPlacement(false, true); }
    void CloseSettings() override { CConfigSettings::CloseSettingsWindow(); }

private:
    CDiaMDIChild* Frame() const { return dynamic_cast<CDiaMDIChild*>(doc_.GetFrame()); }
    CDocumentBase& doc_;
};

}  // namespace

void RegisterTablePages(shell::CBrokerApp& app, std::function<ui::ColorDialogService&()> colors,
                        std::function<ui::FontDialogService&()> fonts)
{
    // The lambda is called long after this function returns, so the two dialog getters are
    // captured by copy. The application is captured by reference and must outlive the
    // registration.
    CConfigSettings::RegisterPage(page::kTableColors, [&app, colors, fonts]() -> std::unique_ptr<ui::SettingsPage> {
        CBrokerDoc* doc = TableWindow();
        CConfig* config = app.Configuration();
        // The configuration is checked at page time, not at registration, so pages may be
        // registered before it exists.
        if (!doc || !config) return nullptr;
        return std::make_unique<CFormCfgTblColors>(std::make_unique<BrokerDocColors>(*doc), *config, colors(), fonts());
    });
    // Captures nothing: the table and the adapter both come from the settings object of the
    // moment.
    CConfigSettings::RegisterPage(page::kTableFormat, []() -> std::unique_ptr<ui::SettingsPage> {
        CBrokerDoc* doc = TableWindow();
        if (!doc) return nullptr;
        return std::make_unique<CFormCfgTblVis>(*doc->GetTable(), std::make_unique<BrokerDocFormat>(*doc));
    });
    CConfigSettings::RegisterPage(page::kWindowColors, [colors]() -> std::unique_ptr<ui::SettingsPage> {
        // Table windows are tried first. Only when the settings object isn't one with a table does
        // the chart branch below get its turn.
        if (CBrokerDoc* doc = TableWindow())
            return std::make_unique<CFormCfgWndColors>(std::make_unique<BrokerDocFrame>(*doc), colors());
        // A chart window's frame.
        CDocumentBase* object = CConfigSettings::SettingsObject();
        // The group test keeps out other kinds of document, including a table window whose table
        // is missing, which TableWindow has already turned down.
        if (!object || CConfigSettings::GroupOf(*object) != ConfigGroup::Charts) return nullptr;
        return std::make_unique<CFormCfgWndColors>(std::make_unique<ChartDocFrame>(*object), colors());
    });
    CConfigSettings::RegisterPage(page::kTableFilter, []() -> std::unique_ptr<ui::SettingsPage> {
        CBrokerDoc* doc = TableWindow();
        if (!doc) return nullptr;
        return std::make_unique<CFormCfgTblFilter>(*doc->GetTable(), doc->KeptSettings());
    });
    CConfigSettings::RegisterPage(page::kTableSort, []() -> std::unique_ptr<ui::SettingsPage> {
        CBrokerDoc* doc = TableWindow();
        if (!doc) return nullptr;
        // The sort page keeps references to both arguments and writes the row scope straight into
        // the kept settings, so the window has to stay alive as long as the page.
        return std::make_unique<CFormCfgTblSort>(*doc->GetTable(), doc->KeptSettings());
    });
    // A pointer copied into the lambda; like the reference above, it needs the application to
    // outlive the registered page.
    shell::CBrokerApp* owner = &app;
    CConfigSettings::RegisterPage(page::kTableExport, [owner]() -> std::unique_ptr<ui::SettingsPage> {
        CBrokerDoc* doc = TableWindow();
        if (!doc) return nullptr;
        return std::make_unique<CFormCfgTblExport>(*doc->GetTable(), doc->KeptSettings(), owner->FileDialogs());
    });
}

}  // namespace kestra::settings
