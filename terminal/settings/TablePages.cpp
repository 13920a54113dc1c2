#include "terminal/settings/TablePages.h"

#include "terminal/settings/ConfigWindow.h"
#include "terminal/settings/TableExportPage.h"
#include "terminal/settings/TableFilterPage.h"
#include "terminal/settings/TableFormatPage.h"
#include "terminal/settings/TableSortPage.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"

namespace kestra::settings {

namespace {

using tablewindows::CBrokerDoc;

// The table window whose pages are shown; null without one or without a table.
CBrokerDoc* TableWindow()
{
    auto* doc = dynamic_cast<CBrokerDoc*>(CConfigSettings::SettingsObject());
    return doc && doc->GetTable() ? doc : nullptr;
}

// The format page's side of a table window.
class BrokerDocFormat final : public ITableFormatDocument {
public:
    explicit BrokerDocFormat(CBrokerDoc& doc) : doc_(doc) {}
    void StoreColumnWidths() override { doc_.StoreColumnWidths(); }
    int AutoSizeMode() const override { return doc_.autoSizeMode; }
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
    void SetShowRowCount(bool on) override
    {
        doc_.showRowCount = on;
        doc_.titlePending = true;
    }
    void RequestColumnLayout() override { doc_.columnWidthsPending = true; }

private:
    CBrokerDoc& doc_;
};

}  // namespace

void RegisterTablePages(shell::CBrokerApp& app)
{
    CConfigSettings::RegisterPage(page::kTableFormat, []() -> std::unique_ptr<ui::SettingsPage> {
        CBrokerDoc* doc = TableWindow();
        if (!doc) return nullptr;
        return std::make_unique<CFormCfgTblVis>(*doc->GetTable(), std::make_unique<BrokerDocFormat>(*doc));
    });
    CConfigSettings::RegisterPage(page::kTableFilter, []() -> std::unique_ptr<ui::SettingsPage> {
        CBrokerDoc* doc = TableWindow();
        if (!doc) return nullptr;
        return std::make_unique<CFormCfgTblFilter>(*doc->GetTable(), doc->KeptSettings());
    });
    CConfigSettings::RegisterPage(page::kTableSort, []() -> std::unique_ptr<ui::SettingsPage> {
        CBrokerDoc* doc = TableWindow();
        if (!doc) return nullptr;
        return std::make_unique<CFormCfgTblSort>(*doc->GetTable(), doc->KeptSettings());
    });
    shell::CBrokerApp* owner = &app;
    CConfigSettings::RegisterPage(page::kTableExport, [owner]() -> std::unique_ptr<ui::SettingsPage> {
        CBrokerDoc* doc = TableWindow();
        if (!doc) return nullptr;
        return std::make_unique<CFormCfgTblExport>(*doc->GetTable(), doc->KeptSettings(), owner->FileDialogs());
    });
}

}  // namespace kestra::settings
