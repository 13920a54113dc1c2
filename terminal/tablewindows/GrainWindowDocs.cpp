/*
 * Supplies the two grain windows as document and view pairs and hooks their templates into the
 * application's template factory. InstallGrainWindows wraps the existing factory; the templates it
 * returns create the document, frame and view when asked. The document sets its key as it starts,
 * and the view puts its order form in place in OnInitialUpdate.
 */
#include "terminal/tablewindows/GrainWindowDocs.h"

#include "terminal/orderforms/GrainWindows.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/shell/DiaMDIChild.h"

namespace kestra::tablewindows {

bool CZernoBidsDoc::OnNewDocument()
{
    // The key is set first so that the base class already finds it in place.
    SetDocumentKey(GrainBidsDocumentKey());
    return CDocumentBase::OnNewDocument();
}

CFormZernoBids::CFormZernoBids(shell::CBrokerApp& app) : services_(app) {}

void CFormZernoBids::OnInitialUpdate() { SetForm(std::make_unique<orderforms::GrainBidsForm>(services_)); }

bool CZernoFormBuyDoc::OnNewDocument()
{
    SetDocumentKey(GrainPurchaseDocumentKey());
    return CDocumentBase::OnNewDocument();
}

CFormZernoFormBuy::CFormZernoFormBuy(shell::CBrokerApp& app) : app_(app), services_(app) {}

void CFormZernoFormBuy::OnInitialUpdate()
{
    // The callback captures the application rather than the view, so running it does not touch
    // this view's members.
    shell::CBrokerApp* app = &app_;
    // A chosen station lays out the open order window's form again.
    auto reload = [app] {
        // Without an orders template the loop gets an empty list and nothing is reloaded. Views
        // that are not order frames, or whose frame has no order, are passed over.
        ui::DocTemplate* orders = app->GetTemplate(shell::TemplateKind::Orders);
        for (ui::Document* doc : orders ? orders->Documents() : std::vector<ui::Document*>{})
            for (ui::View* view : doc->GetViews())
                if (auto* frame = dynamic_cast<orderforms::COrderFrame*>(view); frame && frame->Order())
                    frame->ReloadForm();
    };
    SetForm(std::make_unique<orderforms::GrainPurchaseForm>(services_, reload));
}

namespace {

template <class Doc, class View>
std::unique_ptr<ui::DocTemplate> MakeFormTemplate()
{
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<Doc>(); };
    f.frame = [] { return new CChildFrame; };
    f.view = []() -> ui::View* {
        // The application is looked up when a view is made, not when the template is; without one,
        // no view is created.
        shell::CBrokerApp* app = shell::CBrokerApp::Get();
        return app ? new View(*app) : nullptr;
    };
    return std::make_unique<ui::DocTemplate>(shell::kDocTemplateResource, std::move(f));
}

}  // namespace

std::unique_ptr<ui::DocTemplate> MakeGrainPurchaseTemplate()
{
    return MakeFormTemplate<CZernoFormBuyDoc, CFormZernoFormBuy>();
}

std::unique_ptr<ui::DocTemplate> MakeGrainBidsTemplate() { return MakeFormTemplate<CZernoBidsDoc, CFormZernoBids>(); }

void InstallGrainWindows(shell::BrokerAppParts& parts)
{
    // The previous factory is taken out before the member is overwritten and lives on inside the
    // new one, which asks it for every other kind. A factory assigned after this call would
    // replace the grain templates.
    auto others = std::move(parts.docTemplate);
    parts.docTemplate = [others](const shell::TemplateDesc& desc) -> std::unique_ptr<ui::DocTemplate> {
        if (desc.kind == shell::TemplateKind::GrainBids) return MakeGrainBidsTemplate();
        if (desc.kind == shell::TemplateKind::GrainPurchase) return MakeGrainPurchaseTemplate();
        return others ? others(desc) : nullptr;
    };
}

}  // namespace kestra::tablewindows
