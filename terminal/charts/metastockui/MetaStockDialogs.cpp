/*
 * Lets the user see, switch, add and remove the instruments exported to MetaStock, in two modal
 * dialogs. The constructors build the controls and connect their signals, and OnInitDialog fills
 * them, so code that fills a control has to keep its own changes from passing for the user's. In
 * the add dialog a market selects a table, the table gives the candidates, the search text narrows
 * them and the selected row proposes a symbol. Rows in both dialogs carry an index into a vector
 * of the dialog, which must therefore be replaced together with the rows. The changes themselves
 * go through the context's export control.
 */
#include "terminal/charts/metastockui/MetaStockDialogs.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Services.h"
#include "terminal/core/Config.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTRowSet.h"

#include "platform/ui/QtConvert.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace kestra::metastockui {

namespace {

using kestra::ui::Q;
using kestra::ui::S;

// Asked with Yes, No and Cancel when an export is ticked: Yes starts it with the loaded data, No
// starts it without them, Cancel leaves it off.
const char* const kLoadedQuestion =
    "Экспортировать в MetaStock уже загруженные данные?\n\n(нет - экспортирование по мере загрузки, загруженные "
    "к данному моменту данные не экспортируются)";

// The parent owns the button. Qt makes push buttons in a dialog auto-default, so autoDefault is
// turned off here to keep Enter from pressing whichever button has the focus; a dialog that wants
// a default button sets it explicitly.
QPushButton* Button(QWidget* parent, int id, const char* utf8)
{
    auto* b = new QPushButton(QString::fromUtf8(utf8), parent);
    ui::SetControlId(b, id);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Judges the whole resulting text, so a pasted string is checked like a typed character. There is
// no Intermediate result: the line edit either takes an edit or refuses it.
QValidator::State ExportSymbolValidator::validate(QString& input, int&) const
{
    return metastock::IsValidExportSymbol(S(input)) ? Acceptable : Invalid;
}

// ---- add-instrument dialog

DlgMetaStockExportAddSecurity::DlgMetaStockExportAddSecurity(MetaStockContext context, QWidget* parent)
    : Dialog(IDD_METASTOCK_ADD_SECURITY, parent), context_(context)
{
    setWindowTitle(QString::fromUtf8("Добавить инструмент в MetaStock"));
    auto* layout = new QVBoxLayout(this);
    auto* market = new QComboBox(this);
    ui::SetControlId(market, IDC_MS_MARKET);
    layout->addWidget(market);
    auto* search = new QLineEdit(this);
    ui::SetControlId(search, IDC_MS_SEARCH);
    layout->addWidget(search);
    auto* list = new QListWidget(this);
    ui::SetControlId(list, IDC_MS_INSTRUMENTS);
    ui::KeepNoRowOnFocus(*list);
    // Sorting puts the rows in the order of their text, so a row number says nothing about the
    // position in entries_; the index stored with each item does.
    list->setSortingEnabled(true);
    layout->addWidget(list);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("Идентификатор MetaStock:"), this));
    auto* symbol = new QLineEdit(this);
    ui::SetControlId(symbol, IDC_MS_SYMBOL);
    // The line edit is the validator's parent and destroys it.
    symbol->setValidator(new ExportSymbolValidator(symbol));
    row->addWidget(symbol);
    layout->addLayout(row);
    auto* startNow = new QCheckBox(QString::fromUtf8("Начать экспорт немедленно"), this);
    ui::SetControlId(startNow, IDC_MS_START_NOW);
    layout->addWidget(startNow);
    auto* sendLoaded = new QCheckBox(QString::fromUtf8("Экспортировать уже загруженные данные"), this);
    ui::SetControlId(sendLoaded, IDC_MS_SEND_LOADED);
    layout->addWidget(sendLoaded);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = Button(this, ui::IDOK, "OK");
    ok->setDefault(true);
    QPushButton* cancel = Button(this, ui::IDCANCEL, "Отмена");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(market, &QComboBox::currentIndexChanged, this, [this](int index) { ChooseMarket(index); });
    // The list is rebuilt on each change of the text. The text stays in filter_, so it still
    // applies after another market is chosen.
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_ = S(text);
        Filter();
    });
    // Moving to another row overwrites the symbol field, including a symbol the user has typed
    // there.
    connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateIdentifier(); });
}

bool DlgMetaStockExportAddSecurity::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Set by hand because the combo box is filled with its signals blocked, so ChooseMarket does
    // not run before the first Fill.
    table_ = std::string(metastock::MarketTable(metastock::kMarketStock));
    auto* market = Control<QComboBox>(IDC_MS_MARKET);
    {
        // Adding the first name to an empty combo box already selects it and would signal a market
        // change; blocking that leaves the single Fill below.
        const QSignalBlocker quiet(market);
        // The position in the combo box is used as the market number, both for kMarketStock below
        // and in ChooseMarket. The order of the names must therefore match the numbers MarketTable
        // takes.
        for (const char* name : {"ММВБ", "РТС", "ФОРТС"})
            market->addItem(QString::fromUtf8(name));
        market->setCurrentIndex(metastock::kMarketStock);
    }
    Control<QCheckBox>(IDC_MS_START_NOW)->setChecked(true);
    Control<QCheckBox>(IDC_MS_SEND_LOADED)->setChecked(true);
    Fill();
    return true;
}

void DlgMetaStockExportAddSecurity::ChooseMarket(int market)
{
    const std::string_view table = metastock::MarketTable(market);
    // An index without a table keeps the table chosen before.
    if (!table.empty()) table_ = std::string(table);
    Fill();
}

// Rebuilds the candidates from the current table. Without a store or a reference set the list
// stays empty, and Filter still runs so that OK is disabled and the symbol blanked.
void DlgMetaStockExportAddSecurity::Fill()
{
    entries_.clear();
    Control<QListWidget>(IDC_MS_INSTRUMENTS)->clear();
    const CTRowSet* rows = context_.store ? context_.store->GetReferenceSet(table_) : nullptr;
    if (rows) {
        CConfig* config = context_.config;
        // The rows are read under their own lock. It is released before Filter, which needs only
        // the copies in entries_.
        std::lock_guard lock(rows->GetRowsLock());
        // The callback tells whether a key is already in the export list; without a settings store
        // no key counts as listed.
        entries_ = metastock::ListExportCandidates(
            *rows, table_, [config](std::string_view key) { return config && config->FindExportItem(key) != nullptr; });
    }
    Filter();
}

void DlgMetaStockExportAddSecurity::Filter()
{
    auto* list = Control<QListWidget>(IDC_MS_INSTRUMENTS);
    {
        // Clearing the list and selecting a row would each signal a row change. They are silenced,
        // and UpdateIdentifier runs once at the end, when the rows are complete.
        const QSignalBlocker quiet(list);
        list->clear();
        for (int i : metastock::FilterCandidates(entries_, filter_)) {
            auto* item = new QListWidgetItem(Q(entries_[i].display));
            // The index into entries_, not the row. If the filter passes entries 2 and 5 and the
            // text of 5 sorts first, row 0 holds 5.
            item->setData(Qt::UserRole, i);
            list->addItem(item);
        }
        if (list->count() > 0) list->setCurrentRow(0);
    }
    Control(ui::IDOK)->setEnabled(list->count() > 0);
    UpdateIdentifier();
}

// The index into entries_ of the current row, or -1 when no row is current; callers must test for
// it before indexing.
int DlgMetaStockExportAddSecurity::SelectedEntry() const
{
    QListWidgetItem* item = Control<QListWidget>(IDC_MS_INSTRUMENTS)->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void DlgMetaStockExportAddSecurity::UpdateIdentifier()
{
    const int entry = SelectedEntry();
    auto* symbol = Control<QLineEdit>(IDC_MS_SYMBOL);
    symbol->setText(entry < 0 ? QString() : Q(metastock::SuggestedSymbol(entries_[entry].chartKey)));
}

void DlgMetaStockExportAddSecurity::OnOK()
{
    const int entry = SelectedEntry();
    // Control() dereferences all three pointers, so each is checked first. The dialog closes with
    // IDOK even when this block is skipped.
    if (entry >= 0 && context_.config && context_.store && context_.feed) {
        const std::string symbol = S(Control<QLineEdit>(IDC_MS_SYMBOL)->text());
        context_.Control().AddMetaStockExport(entries_[entry].chartKey, symbol,
                                              Control<QCheckBox>(IDC_MS_START_NOW)->isChecked(),
                                              Control<QCheckBox>(IDC_MS_SEND_LOADED)->isChecked());
    }
    EndDialog(ui::IDOK);
}

// ---- export list dialog

DlgMetaStockExportList::DlgMetaStockExportList(MetaStockContext context, QWidget* parent)
    : Dialog(IDD_METASTOCK_EXPORT_LIST, parent), context_(context)
{
    setWindowTitle(QString::fromUtf8("Список инструментов экспорируемых в MetaStock"));
    auto* layout = new QVBoxLayout(this);
    auto* list = new QTreeWidget(this);
    ui::SetControlId(list, IDC_MS_LIST);
    ui::KeepNoRowOnFocus(*list);
    list->setRootIsDecorated(false);
    list->setColumnCount(2);
    list->setHeaderLabels({QString::fromUtf8("Инструмент"), QString::fromUtf8("Идентификатор MetaStock")});
    // Each column at least as wide as its caption, both in sight without
    // scrolling, a scroll bar for a long list included.
    int columns = 0;
    // The wider of the preset width and the caption's need wins: if the second caption needs 180
    // pixels, its column gets 180 instead of 150, and with 340 for the first the sum is 520.
    for (const auto& [column, width] : {std::pair{0, 340}, std::pair{1, 150}}) {
        list->header()->resizeSection(column, std::max(width, list->header()->sectionSizeHint(column)));
        columns += list->header()->sectionSize(column);
    }
    list->setMinimumWidth(columns + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width());
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = Button(this, IDC_MS_ADD, "Добавить инструмент...");
    QPushButton* remove = Button(this, IDC_MS_DELETE, "Удалить");
    QPushButton* ok = Button(this, ui::IDOK, "OK");
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    // The tree reports every change of an item, also those made by code. Only column 0 holds a
    // check box, and filling_ marks the changes that are not the user's.
    connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0 && !filling_) OnCheck(item);
    });
}

bool DlgMetaStockExportList::OnInitDialog()
{
    Dialog::OnInitDialog();
    Fill();
    return true;
}

void DlgMetaStockExportList::Fill()
{
    filling_ = true;
    auto* list = Control<QTreeWidget>(IDC_MS_LIST);
    list->clear();
    // The shared pointers keep the charts alive for as long as the dialog lists them.
    charts_ = context_.Control().ExportCharts();
    for (std::size_t i = 0; i < charts_.size(); ++i) {
        const auto& chart = charts_[i];
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, Q(metastock::ExportListCaption(chart->GetChartTitle())));
        item->setText(1, Q(chart->GetMetaStockSymbol()));
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, metastock::MetaStockExportControl::IsMetaStockExportOn(*chart) ? Qt::Checked
                                                                                              : Qt::Unchecked);
    }
    filling_ = false;
}

// Null for no item or for an index outside charts_, for example index 3 with three charts.
std::shared_ptr<charts::CChartData> DlgMetaStockExportList::ChartOf(QTreeWidgetItem* item) const
{
    if (!item) return nullptr;
    const int i = item->data(0, Qt::UserRole).toInt();
    return i >= 0 && i < static_cast<int>(charts_.size()) ? charts_[i] : nullptr;
}

void DlgMetaStockExportList::OnCheck(QTreeWidgetItem* item)
{
    std::shared_ptr<charts::CChartData> chart = ChartOf(item);
    if (!chart) return;
    const bool ticked = item->checkState(0) == Qt::Checked;
    // The box already shows the new state, so it is compared with the export's actual state. When
    // the two agree, nothing is asked or changed.
    const bool on = metastock::MetaStockExportControl::IsMetaStockExportOn(*chart);
    bool keep = true;
    if (!ticked && on) {
        const int answer =
            context_.boxes->Show(W("Прекратить экспорт в MetaStock?\n\n(возобновить экспорт с места прерывания "
                                   "будет невозможно)"),
                                 {}, ui::MbIcon::Question, ui::MbButtons::YesNo);
        // Anything but an explicit Yes keeps the export running, since a stopped export cannot
        // resume from the same place.
        if (answer == ui::IDYES)
            context_.Control().StopMetaStockExport(*chart);
        else
            keep = false;
    } else if (ticked && !on) {
        const int answer =
            context_.boxes->Show(W(kLoadedQuestion), {}, ui::MbIcon::Question, ui::MbButtons::YesNoCancel);
        if (answer == ui::IDCANCEL)
            keep = false;
        else
            context_.Control().StartMetaStockExport(*chart, answer == ui::IDYES);
    }
    if (!keep) {
        // The change is refused: the box shows the state it had.
        filling_ = true;
        // The box holds the refused value, so the opposite one restores it; filling_ keeps this
        // write from being handled as another click.
        item->setCheckState(0, ticked ? Qt::Unchecked : Qt::Checked);
        filling_ = false;
    }
}

// Asks first, then removes the row and the export. The local shared pointer keeps the chart valid
// after its row is gone.
void DlgMetaStockExportList::OnDelete()
{
    auto* list = Control<QTreeWidget>(IDC_MS_LIST);
    QTreeWidgetItem* item = list->currentItem();
    std::shared_ptr<charts::CChartData> chart = ChartOf(item);
    if (!chart) return;
    const std::string text =
        W("Вы действительно хотите удалить инструмент ") + "\"" + S(item->text(0)) + "\"" + W(" из списка экспорта?");
    if (context_.boxes->Show(text, {}, ui::MbIcon::Question, ui::MbButtons::YesNo) != ui::IDYES) return;
    const int row = list->indexOfTopLevelItem(item);
    // Done while the item is still in the tree, because its row number is lost once it is deleted.
    if (row >= 0) ui::ForgetRowsLeaving(*list, row, row);
    // Deleting the item takes it out of the tree. charts_ is not shortened, so the indexes of the
    // other rows stay right: without row 1 of three, the others still hold 0 and 2.
    delete item;
    context_.Control().RemoveMetaStockExport(*chart);
}

void DlgMetaStockExportList::OnAdd()
{
    DlgMetaStockExportAddSecurity add(context_, this);
    // Fill replaces the rows and charts_ together, so the new rows get fresh indexes.
    if (add.DoModal() == ui::IDOK) Fill();
}

}  // namespace kestra::metastockui
