/*
 * Passes the documents' requests for layout, profile and table settings on to CConfig, which does
 * the work. Two groups differ: SaveResizeTable wraps the document so that a given section name
 * replaces its own, and the add and remove calls go to the settings hook instead of the
 * configuration.
 */
#include "terminal/shell/ConfigDocumentStore.h"

#include "terminal/core/Config.h"
#include "terminal/shell/DiaMDIChild.h"

namespace kestra {
namespace {

// A document seen through one fixed section, for values written straight
// into a template section.
class SectionView : public IConfigDocument {
public:
    // Keeps a reference to the document, so a view must not outlive it; the section name is its
    // own copy.
    SectionView(CDocumentBase& doc, std::string section) : doc_(doc), section_(std::move(section)) {}
    std::string GetSectionName() const override { return section_; }
    // Both names are the same fixed section, so it makes no difference which one a reader of the
    // view asks for.
    std::string GetTemplateSectionName() const override { return section_; }
    bool HasNoProfileSuffix() const override { return true; }
    ITableSettingsDocument* AsTable() override { return doc_.AsTable(); }

private:
    CDocumentBase& doc_;
    std::string section_;
};

}  // namespace

std::string ConfigDocumentStore::AddProfileSuffix(std::string_view section, bool noSuffix) const
{
    return config_.AddProfileSuffix(section, noSuffix);
}

bool ConfigDocumentStore::CanSaveProfile(bool profileIndependent, bool onClose) const
{
    return config_.CanSaveProfile(profileIndependent, onClose);
}

void ConfigDocumentStore::SaveFrameLayout(CDiaMDIChild& frame, const std::string& section)
{
    config_.SaveDialogWindow(frame, section);
}

void ConfigDocumentStore::RestoreFrameLayout(CDiaMDIChild& frame, const std::string& own, const std::string& fallback)
{
    config_.RestoreDialogWindow(frame, own, fallback);
}

void ConfigDocumentStore::SaveResizeTable(CDocumentBase& doc, const std::string& section)
{
    // Lives for this call only, so SaveResizeTable must not keep a reference to it.
    SectionView view(doc, section);
    config_.SaveResizeTable(view);
}

void ConfigDocumentStore::SetSectionSaveFlag(const std::string& section, bool save)
{
    config_.SetSectionSave(section, save);
}

void ConfigDocumentStore::SaveDocumentSettings(CDocumentBase& doc, bool onClose, bool toTemplate)
{
    config_.SaveTableSettings(doc, onClose, toTemplate);
}

void ConfigDocumentStore::LoadDocumentSettings(CDocumentBase& doc, bool fromTemplate)
{
    config_.LoadTableSettings(doc, fromTemplate);
}

void ConfigDocumentStore::AddDocToSettings(CDocumentBase& doc)
{
    // The hook is looked up afresh on each call; with none set, the document is simply not
    // announced.
    if (ISettingsDocumentHook* hook = GetSettingsDocumentHook()) hook->AddDocItem(doc);
}

void ConfigDocumentStore::RemoveDocFromSettings(CDocumentBase& doc)
{
    // A hook set after the document was added still gets this call, so it may be asked to remove a
    // document it was never given.
    if (ISettingsDocumentHook* hook = GetSettingsDocumentHook()) hook->RemoveDocItem(doc);
}

}  // namespace kestra
