#include "terminal/shell/OrderDoc.h"

#include "platform/ui/Application.h"
#include "terminal/shell/BrokerApp.h"

namespace kestra::shell {

bool COrderDoc::OnNewDocument()
{
    SetDocumentKey(OrdersDocumentKey());
    return CDocumentBase::OnNewDocument();
}

std::unique_ptr<ui::DocTemplate> MakeOrderTemplate()
{
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<COrderDoc>(); };
    f.view = [] { return new CDummyView; };
    return std::make_unique<ui::DocTemplate>(kDocTemplateResource, std::move(f));
}

}  // namespace kestra::shell
