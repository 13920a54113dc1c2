// The settings store as the documents see it: window layout, save flags and
// document settings go to the user file of the current CConfig.
#pragma once
#include "terminal/shell/DocumentBase.h"

class CConfig;

namespace kestra {

class ConfigDocumentStore : public IDocumentStore {
public:
    explicit ConfigDocumentStore(CConfig& config) : config_(config) {}

    std::string AddProfileSuffix(std::string_view section, bool noSuffix) const override;
    bool CanSaveProfile(bool profileIndependent, bool onClose) const override;
    void SaveFrameLayout(CDiaMDIChild& frame, const std::string& section) override;
    void RestoreFrameLayout(CDiaMDIChild& frame, const std::string& own, const std::string& fallback) override;
    void SaveResizeTable(CDocumentBase& doc, const std::string& section) override;
    void SetSectionSaveFlag(const std::string& section, bool save) override;
    void SaveDocumentSettings(CDocumentBase& doc, bool onClose, bool toTemplate) override;
    void LoadDocumentSettings(CDocumentBase& doc, bool fromTemplate) override;
    // Handed to the settings window when one is open.
    void AddDocToSettings(CDocumentBase& doc) override;
    void RemoveDocFromSettings(CDocumentBase& doc) override;

private:
    CConfig& config_;
};

}  // namespace kestra
