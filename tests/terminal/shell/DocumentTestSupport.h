// A main frame with one document template whose documents take a given key,
// for tests of documents and the settings they save.
#pragma once
#include "platform/ui/Application.h"
#include "platform/ui/Frames.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/DocumentBase.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <memory>

namespace kestra::test {

// Takes its key when it opens, as the terminal's documents do.
class KeyedDoc : public CDocumentBase {
public:
    explicit KeyedDoc(DocumentKeySpec key) : key_(std::move(key)) {}
    bool OnNewDocument() override
    {
        SetDocumentKey(key_);
        return CDocumentBase::OnNewDocument();
    }

private:
    DocumentKeySpec key_;
};

struct DocumentDesk {
    ui::MainFrame main;
    std::unique_ptr<ui::DocTemplate> tmpl;
    DocumentKeySpec key;

    DocumentDesk(IDocumentStore* store, DocumentKeySpec s) : key(std::move(s))
    {
        CDocumentBase::SetStore(store);
        ui::DocTemplate::Factories f;
        f.document = [this] { return std::make_unique<KeyedDoc>(key); };
        f.frame = [] { return new CChildFrame; };
        f.view = [] { return new CDummyView; };
        tmpl = std::make_unique<ui::DocTemplate>(1, std::move(f));
        main.resize(900, 700);
        main.show();
    }
    ~DocumentDesk()
    {
        tmpl.reset();
        ui::test::FlushDeletes();
        CDocumentBase::SetStore(nullptr);
        CDocumentBase::SetKeepLayoutQuery(nullptr);
    }
    CDocumentBase* Open() { return static_cast<CDocumentBase*>(tmpl->OpenNew(main)); }
};

}  // namespace kestra::test
