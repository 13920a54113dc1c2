#include "terminal/tablewindows/GrainWindowDocs.h"

#include "terminal/orderforms/GrainWindows.h"
#include "terminal/shell/DiaMDIChild.h"

namespace kestra::tablewindows {

bool CZernoBidsDoc::OnNewDocument()
{
    SetDocumentKey(GrainBidsDocumentKey());
    return CDocumentBase::OnNewDocument();
}

CFormZernoBids::CFormZernoBids(shell::CBrokerApp& app) : services_(app) {}

void CFormZernoBids::OnInitialUpdate() { SetForm(std::make_unique<orderforms::GrainBidsForm>(services_)); }

std::unique_ptr<ui::DocTemplate> MakeGrainBidsTemplate()
{
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<CZernoBidsDoc>(); };
    f.frame = [] { return new CChildFrame; };
    f.view = []() -> ui::View* {
        shell::CBrokerApp* app = shell::CBrokerApp::Get();
        return app ? new CFormZernoBids(*app) : nullptr;
    };
    return std::make_unique<ui::DocTemplate>(shell::kDocTemplateResource, std::move(f));
}

void InstallGrainWindows(shell::BrokerAppParts& parts)
{
    auto others = std::move(parts.docTemplate);
    parts.docTemplate = [others](const shell::TemplateDesc& desc) -> std::unique_ptr<ui::DocTemplate> {
        if (desc.kind == shell::TemplateKind::GrainBids) return MakeGrainBidsTemplate();
        return others ? others(desc) : nullptr;
    };
}

}  // namespace kestra::tablewindows
