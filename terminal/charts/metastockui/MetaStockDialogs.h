// The MetaStock export dialogs: the list of instruments whose export is
// enabled (394) and the choice of an instrument to add to it (395). Both
// modal, over the context of the login.
#pragma once
#include "platform/ui/Dialog.h"
#include "terminal/charts/metastock/ExportListRules.h"
#include "terminal/charts/metastockui/MetaStockContext.h"

#include <QValidator>
#include <memory>
#include <vector>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestra::metastockui {

inline constexpr int IDD_METASTOCK_EXPORT_LIST = 394;
inline constexpr int IDD_METASTOCK_ADD_SECURITY = 395;
inline constexpr int IDC_MS_MARKET = 1329;
inline constexpr int IDC_MS_INSTRUMENTS = 1167;
inline constexpr int IDC_MS_SEARCH = 1332;
inline constexpr int IDC_MS_SYMBOL = 1331;
inline constexpr int IDC_MS_START_NOW = 1353;
inline constexpr int IDC_MS_SEND_LOADED = 1535;
inline constexpr int IDC_MS_LIST = 1553;
inline constexpr int IDC_MS_ADD = 1551;
inline constexpr int IDC_MS_DELETE = 1554;

// Refuses, as they are typed, the characters an export-list symbol may not
// hold (":", ";" and control characters).
class ExportSymbolValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class DlgMetaStockExportAddSecurity final : public ui::Dialog {
    Q_OBJECT
public:
    explicit DlgMetaStockExportAddSecurity(MetaStockContext context, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // What the list shows, for the callers' checks.
    const std::vector<metastock::ExportCandidate>& Candidates() const { return entries_; }

private:
    void ChooseMarket(int market);
    void Fill();
    void Filter();
    void UpdateIdentifier();
    int SelectedEntry() const;

    MetaStockContext context_;
    std::vector<metastock::ExportCandidate> entries_;
    std::string filter_;
    std::string table_;
};

class DlgMetaStockExportList final : public ui::Dialog {
    Q_OBJECT
public:
    explicit DlgMetaStockExportList(MetaStockContext context, QWidget* parent = nullptr);

    bool OnInitDialog() override;

private:
    void Fill();
    // A click on an item's check box: the export starts or stops, or the
    // box goes back when the user declines.
    void OnCheck(QTreeWidgetItem* item);
    void OnDelete();
    void OnAdd();
    std::shared_ptr<charts::CChartData> ChartOf(QTreeWidgetItem* item) const;

    MetaStockContext context_;
    std::vector<std::shared_ptr<charts::CChartData>> charts_;
    bool filling_ = false;
};

}  // namespace kestra::metastockui
