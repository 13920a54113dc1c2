// The grain bids window as a document of the terminal: the document (key
// "ZBIDS"), its form view and the template the application registers, so
// that opening the grain order book in grain mode brings the window up.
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

std::unique_ptr<ui::DocTemplate> MakeGrainBidsTemplate();

// Makes the bids window's template the one the application registers.
void InstallGrainWindows(shell::BrokerAppParts& parts);

}  // namespace kestra::tablewindows
