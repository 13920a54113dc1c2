// The base of every MDI document of the terminal: a kind, a name and a
// settings key, and the saving and restoring of the window's frame
// (look and placement) and of the document's own settings through the
// settings store, per window or in a template shared by a family.
#pragma once
#include "platform/ui/Document.h"
#include "terminal/core/WindowSettings.h"
#include <functional>
#include <string>
#include <string_view>

class CDiaMDIChild;
class CDocumentBase;

namespace kestra {

// Document commands (the "&Настройки" submenu of table and chart windows).
inline constexpr unsigned ID_DOC_SAVE_WINDOW = 32845;    // "Сохранить для активного окна"
inline constexpr unsigned ID_DOC_SAVE_TEMPLATE = 32955;  // "Сохранить в шаблон"
inline constexpr unsigned ID_DOC_RESTORE_WINDOW = 32958;  // "Восстановить для активного окна"
inline constexpr unsigned ID_DOC_RESTORE_TEMPLATE = 32956;  // "Восстановить из шаблона"

// What SetDocumentKey gets for one kind of document.
struct DocumentKeySpec {
    std::string kind;
    std::string name;
    std::string templateName;
    bool profileIndependent = false;
};

// The kind, the byte 0x01 and the name.
std::string MakeDocumentKey(std::string_view kind, std::string_view name);
// "BID" for a table whose name has at least 4 characters and starts with
// "BID", else "TBL".
std::string TableTemplateName(std::string_view tableName);

DocumentKeySpec TableDocumentKey(std::string_view tableName);  // "TBL"
DocumentKeySpec ChartDocumentKey(std::string_view dataTable);  // "CH"
DocumentKeySpec SettingsDocumentKey();                         // "CFG"
DocumentKeySpec NewsDocumentKey();                             // "NEWS"
DocumentKeySpec OrdersDocumentKey();                           // "ORDERS"
DocumentKeySpec GrainBidsDocumentKey();                        // "ZBIDS"
DocumentKeySpec GrainPurchaseDocumentKey();                    // "ZFORMBUY"

// The settings window, told of documents opening and closing while it is
// open (installed by the window while it exists; none otherwise).
class ISettingsDocumentHook {
public:
    virtual ~ISettingsDocumentHook() = default;
    virtual void AddDocItem(CDocumentBase& doc) = 0;
    virtual void RemoveDocItem(CDocumentBase& doc) = 0;
    // The document's title has changed (a chart's period, say).
    virtual void RetitleDocItem(CDocumentBase& doc) = 0;
};
void SetSettingsDocumentHook(ISettingsDocumentHook* hook);
ISettingsDocumentHook* GetSettingsDocumentHook();

// What documents ask of the settings store.
class IDocumentStore {
public:
    virtual ~IDocumentStore() = default;
    // The section name followed by the current profile id unless noSuffix.
    virtual std::string AddProfileSuffix(std::string_view section, bool noSuffix) const = 0;
    // Whether window layout may be written now (see the settings store).
    virtual bool CanSaveProfile(bool profileIndependent, bool onClose) const = 0;
    // Frame look ("DiaWnd") and placement ("WndRect", "WndShow") into a section.
    virtual void SaveFrameLayout(CDiaMDIChild& frame, const std::string& section) = 0;
    // Applies a stored frame look and placement; `fallback` serves for
    // values `own` lacks (own == fallback: a restore from the template).
    virtual void RestoreFrameLayout(CDiaMDIChild& frame, const std::string& own, const std::string& fallback) = 0;
    // Writes a table document's "ResizeTable" value into the section.
    virtual void SaveResizeTable(CDocumentBase& doc, const std::string& section) = 0;
    // Sets the save flag of a section, creating it when missing.
    virtual void SetSectionSaveFlag(const std::string& section, bool save) = 0;
    // The document's own settings (columns, fonts, colours), by its kind.
    virtual void SaveDocumentSettings(CDocumentBase& doc, bool onClose, bool toTemplate) = 0;
    virtual void LoadDocumentSettings(CDocumentBase& doc, bool fromTemplate) = 0;
    // Table and chart documents in an open settings window.
    virtual void AddDocToSettings(CDocumentBase& doc) = 0;
    virtual void RemoveDocFromSettings(CDocumentBase& doc) = 0;
};

}  // namespace kestra

class CDocumentBase : public kestra::ui::Document, public IConfigDocument {
public:
    CDocumentBase();

    // The store every document uses (owned by the application; null: none).
    static void SetStore(kestra::IDocumentStore* store);
    static kestra::IDocumentStore* Store();
    // True while a profile switch runs or the main window closes: windows
    // closed then keep their saved layout.
    static void SetKeepLayoutQuery(std::function<bool()> query);

    void SetDocumentKey(std::string_view kind, std::string_view name, std::string_view templateName,
                        bool profileIndependent);
    void SetDocumentKey(const kestra::DocumentKeySpec& key);

    const std::string& GetKind() const { return kind_; }
    const std::string& GetKey() const { return key_; }
    const std::string& GetTemplateName() const { return templateName_; }
    bool HasTemplate() const { return hasTemplate_; }
    bool IsProfileIndependent() const { return profileIndependent_; }
    bool IsSettingsLoaded() const { return settingsLoaded_; }
    bool GetSaveOnClose() const { return saveOnClose_; }
    // The own section: the key, plus the profile id unless profile-independent.
    std::string OwnSection() const;
    // The settings store's view: own section from the key, template section.
    std::string GetSectionName() const override { return key_; }
    std::string GetTemplateSectionName() const override { return templateName_; }
    bool HasNoProfileSuffix() const override { return profileIndependent_; }

    // The frame of the first view, when it is a terminal frame.
    CDiaMDIChild* GetDiaFrame() const;

    // The title shown for the document (the settings window's tree).
    virtual std::string GetTitleText() const { return GetTitle(); }
    virtual void ShowContextMenu(int screenX, int screenY) {}
    virtual void SaveSettings(bool onClose, bool toTemplate);
    virtual void SaveWindowPlacement(bool onClose, bool toTemplate);
    virtual void RestoreWindowPlacement(bool fromTemplate);
    virtual void LoadSettings(bool fromTemplate);

    bool OnNewDocument() override;
    // An open settings window names the document by its new title too.
    void SetTitle(std::string title) override;
    void OnCloseDocument() override;

private:
    bool profileIndependent_ = false;
    bool hasTemplate_ = false;
    bool settingsLoaded_ = false;
    std::string kind_;
    std::string templateName_;
    std::string key_;
    bool saveOnClose_ = true;
};

// A view that draws nothing, for windows whose frames build their own panes.
class CDummyView : public kestra::ui::View {
    Q_OBJECT
public:
    explicit CDummyView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override {}
};
