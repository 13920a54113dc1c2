/*
 * Gives documents their settings keys and moves frame layout and settings between an open document
 * and the store. SetDocumentKey has to run before OnNewDocument, because restoring looks the
 * sections up by key and template name. Saving and loading go either to the document's own section
 * or to the template. Closing saves first and calls the base class last, while the frame can still
 * be read. The store, the keep-layout query and the settings hook are globals shared by all
 * documents.
 */
#include "terminal/shell/DocumentBase.h"

#include "terminal/shell/DiaMDIChild.h"

namespace kestra {
namespace {

IDocumentStore* g_store = nullptr;
// Empty until it is set; OnCloseDocument then takes the answer as false.
std::function<bool()> g_keepLayout;

// For kinds with a fixed name: the kind doubles as the name, so "NEWS" gives the key "NEWS", 0x01,
// "NEWS". An empty template name means the document has no template.
DocumentKeySpec Fixed(std::string_view kind, std::string_view templateName, bool independent)
{
    return {std::string(kind), std::string(kind), std::string(templateName), independent};
}

}  // namespace

std::string MakeDocumentKey(std::string_view kind, std::string_view name)
{
    std::string key(kind);
    key += '\x01';
    key += name;
    return key;
}

std::string TableTemplateName(std::string_view tableName)
{
    // "BID1" gives "BID", while "BID" alone has only three characters and gives "TBL". The
    // comparison is case-sensitive.
    return tableName.size() >= 4 && tableName.substr(0, 3) == "BID" ? "BID" : "TBL";
}

DocumentKeySpec TableDocumentKey(std::string_view tableName)
{
    return {"TBL", std::string(tableName), TableTemplateName(tableName), false};
}

DocumentKeySpec ChartDocumentKey(std::string_view dataTable) { return {"CH", std::string(dataTable), "CH", false}; }
DocumentKeySpec SettingsDocumentKey() { return Fixed("CFG", "", true); }
DocumentKeySpec NewsDocumentKey() { return Fixed("NEWS", "NEWS", false); }
DocumentKeySpec OrdersDocumentKey() { return Fixed("ORDERS", "", true); }
DocumentKeySpec GrainBidsDocumentKey() { return Fixed("ZBIDS", "", false); }
DocumentKeySpec GrainPurchaseDocumentKey() { return Fixed("ZFORMBUY", "", false); }

namespace {
// Holds one hook at a time and does not own it. Whoever installs it must set null before the hook
// is destroyed.
ISettingsDocumentHook* g_settingsHook = nullptr;
}  // namespace

void SetSettingsDocumentHook(ISettingsDocumentHook* hook) { g_settingsHook = hook; }
ISettingsDocumentHook* GetSettingsDocumentHook() { return g_settingsHook; }

}  // namespace kestra

using kestra::IDocumentStore;

CDocumentBase::CDocumentBase()
{
    // The four commands call virtual methods, so a derived document's overrides take part. The
    // flags are onClose, then toTemplate.
    OnCommand(kestra::ID_DOC_SAVE_WINDOW, [this] {
        SaveSettings(false, false);
        SaveWindowPlacement(false, false);
    });
    OnCommand(kestra::ID_DOC_SAVE_TEMPLATE, [this] {
        SaveSettings(false, true);
        SaveWindowPlacement(false, true);
    });
    OnCommand(kestra::ID_DOC_RESTORE_WINDOW, [this] {
        // The frame comes first and the settings after it, the same order as in OnNewDocument.
        RestoreWindowPlacement(false);
        LoadSettings(false);
    });
    OnCommand(kestra::ID_DOC_RESTORE_TEMPLATE, [this] {
        RestoreWindowPlacement(true);
        LoadSettings(true);
    });
}

void CDocumentBase::SetStore(IDocumentStore* store) { kestra::g_store = store; }
IDocumentStore* CDocumentBase::Store() { return kestra::g_store; }
void CDocumentBase::SetKeepLayoutQuery(std::function<bool()> query) { kestra::g_keepLayout = std::move(query); }

void CDocumentBase::SetDocumentKey(std::string_view kind, std::string_view name, std::string_view templateName,
                                   bool profileIndependent)
{
    kind_ = kind;
    key_ = kestra::MakeDocumentKey(kind, name);
    templateName_ = templateName;
    // Derived from the name here, so the flag and the template name always agree.
    hasTemplate_ = !templateName_.empty();
    profileIndependent_ = profileIndependent;
}

void CDocumentBase::SetDocumentKey(const kestra::DocumentKeySpec& key)
{
    SetDocumentKey(key.kind, key.name, key.templateName, key.profileIndependent);
}

std::string CDocumentBase::OwnSection() const
{
    IDocumentStore* store = Store();
    return store ? store->AddProfileSuffix(key_, profileIndependent_) : key_;
}

// Null when there is no frame or when it is not a CDiaMDIChild, so callers test it.
CDiaMDIChild* CDocumentBase::GetDiaFrame() const { return qobject_cast<CDiaMDIChild*>(GetFrame()); }

void CDocumentBase::SaveSettings(bool onClose, bool toTemplate)
{
    if (IDocumentStore* store = Store()) store->SaveDocumentSettings(*this, onClose, toTemplate);
}

void CDocumentBase::LoadSettings(bool fromTemplate)
{
    if (IDocumentStore* store = Store()) store->LoadDocumentSettings(*this, fromTemplate);
    // Set even without a store: it tells that loading has run, not that stored values were found.
    settingsLoaded_ = true;
}

void CDocumentBase::SaveWindowPlacement(bool onClose, bool toTemplate)
{
    CDiaMDIChild* frame = GetDiaFrame();
    IDocumentStore* store = Store();
    if (!frame || !store) return;
    if (toTemplate) {
        // Saving to the template is the user's explicit choice: no permission check.
        store->SaveFrameLayout(*frame, templateName_);
        // Tests the kind, not the template, so tables that use the "BID" template are included.
        if (kind_ == "TBL") store->SaveResizeTable(*this, templateName_);
    } else if (store->CanSaveProfile(profileIndependent_, onClose)) {
        store->SaveFrameLayout(*frame, OwnSection());
    }
}

void CDocumentBase::RestoreWindowPlacement(bool fromTemplate)
{
    CDiaMDIChild* frame = GetDiaFrame();
    IDocumentStore* store = Store();
    if (!frame || !store) return;
    if (fromTemplate) {
        store->RestoreFrameLayout(*frame, templateName_, templateName_);
        return;
    }
    const std::string own = OwnSection();
    // OnCloseDocument may have cleared this flag when the window was last closed; setting it again
    // keeps the reopened window's section in the settings file.
    store->SetSectionSaveFlag(own, true);
    store->RestoreFrameLayout(*frame, own, templateName_);
}

void CDocumentBase::SetTitle(std::string title)
{
    Document::SetTitle(std::move(title));
    if (ISettingsDocumentHook* hook = GetSettingsDocumentHook()) hook->RetitleDocItem(*this);
}

bool CDocumentBase::OnNewDocument()
{
    if (!Document::OnNewDocument()) return false;
    RestoreWindowPlacement(false);
    LoadSettings(false);
    // Comes last, so the document is listed with its layout and settings already loaded.
    if (IDocumentStore* store = Store()) store->AddDocToSettings(*this);
    return true;
}

void CDocumentBase::OnCloseDocument()
{
    // Calling an empty std::function throws, so it is tested first.
    const bool keepLayout = kestra::g_keepLayout && kestra::g_keepLayout();
    if (!keepLayout) saveOnClose_ = false;
    // A document that was never given a key has no section to save to and goes straight to the
    // base class.
    if (!kind_.empty()) {
        if (IDocumentStore* store = Store()) {
            store->RemoveDocFromSettings(*this);
            // A window closed alone leaves the settings file at its next write.
            store->SetSectionSaveFlag(OwnSection(), saveOnClose_);
            // The plain key gets the same flag, since with a profile suffix OwnSection names a
            // different section.
            store->SetSectionSaveFlag(key_, saveOnClose_);
        }
        SaveWindowPlacement(true, false);
        SaveSettings(true, false);
        // Must follow SaveWindowPlacement: restoring a minimised frame earlier would store the
        // restored state instead of the one the user left.
        if (CDiaMDIChild* frame = GetDiaFrame()) frame->RestoreFrame();
    }
    Document::OnCloseDocument();
}

CDummyView::CDummyView(QWidget* parent) : View(parent) {}
