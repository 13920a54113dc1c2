// The grain windows as documents of the terminal: the bids window (key
// "ZBIDS") and the purchase-form window (key "ZFORMBUY"), their form views
// and the templates the application registers, so that opening the grain
// order book or the grain offers in grain mode brings the window up.
#pragma once
#include <memory>

#include "platform/ui/Form.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/shell/ShellOrderForms.h"

namespace kestra::tablewindows {

class CZernoBidsDoc : public CDocumentBase {
public:
    bool OnNewDocument() override;
    // Nothing of the window is kept between sessions.
    void SaveSettings(bool, bool) override {}
};

class CFormZernoBids : public ui::FormView {
public:
    explicit CFormZernoBids(shell::CBrokerApp& app);
    void OnInitialUpdate() override;

private:
    // The data store's tables and dictionaries, as the order forms reach them.
    shell::ShellOrderServices services_;
};

class CZernoFormBuyDoc : public CDocumentBase {
public:
    bool OnNewDocument() override;
    // The choices live in the settings store for the run only.
    void SaveSettings(bool, bool) override {}
};

class CFormZernoFormBuy : public ui::FormView {
public:
    explicit CFormZernoFormBuy(shell::CBrokerApp& app);
    void OnInitialUpdate() override;

private:
    shell::CBrokerApp& app_;
    shell::ShellOrderServices services_;
};

std::unique_ptr<ui::DocTemplate> MakeGrainBidsTemplate();
std::unique_ptr<ui::DocTemplate> MakeGrainPurchaseTemplate();

// Makes the grain windows' templates the ones the application registers.
void InstallGrainWindows(shell::BrokerAppParts& parts);

}  // namespace kestra::tablewindows
