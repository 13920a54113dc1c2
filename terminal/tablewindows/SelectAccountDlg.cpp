#include "terminal/tablewindows/SelectAccountDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <algorithm>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::tablewindows {
namespace {

using kestra::ui::QUtf8;

const char* ValueColumn(CDlgSelectAccount::Market market)
{
    switch (market) {
    case CDlgSelectAccount::Market::Stock: return "memberid";
    case CDlgSelectAccount::Market::Rts: return "extid";
    case CDlgSelectAccount::Market::Forts: return "member_account";
    }
    return "";
}

std::string SettingOf(const CConfig& config, CDlgSelectAccount::Market market)
{
    switch (market) {
    case CDlgSelectAccount::Market::Stock: return config.ReadMain(&SMainSettings::extraAccount);
    case CDlgSelectAccount::Market::Rts: return config.ReadMain(&SMainSettings::extraAccountRts);
    case CDlgSelectAccount::Market::Forts: return config.ReadMain(&SMainSettings::extraAccountForts);
    }
    return {};
}

bool HasRows(const CTRowSet* set)
{
    if (!set) return false;
    std::lock_guard lock(set->GetRowsLock());
    return set->GetCount() > 0;
}

}  // namespace

std::vector<CDlgSelectAccount::Item> CDlgSelectAccount::CollectItems(const CTRowSet& accounts, Market market)
{
    std::lock_guard lock(accounts.GetRowsLock());
    const CTHeader& header = accounts.GetHeader();
    const int name = header.FindColumn("membername");
    const int member = header.FindColumn("memberid");
    const int key = header.FindColumn(ValueColumn(market));
    std::vector<Item> out;
    // Stock and FORTS need their columns; RTS shows what its columns give.
    if (market == Market::Stock && (name < 0 || member < 0)) return out;
    if (market == Market::Forts && key < 0) return out;
    std::vector<std::string> seen;
    for (int r = 0; r < accounts.GetCount(); ++r) {
        const CTRow* row = accounts.GetRow(r);
        if (!row || row->GetMark() == 0) continue;
        if (market == Market::Forts) {
            out.push_back({row->GetText(key), r});
            continue;
        }
        // Several trading accounts of one client give one entry.
        const std::string client = key >= 0 ? row->GetText(key) : std::string();
        if (std::find(seen.begin(), seen.end(), client) != seen.end()) continue;
        seen.push_back(client);
        std::string text = (member >= 0 ? row->GetText(member) : std::string()) + " - " +
                           (name >= 0 ? row->GetText(name) : std::string());
        if (market == Market::Stock) text = kestra::Trim(text);
        out.push_back({std::move(text), r});
    }
    return out;
}

CDlgSelectAccount::CDlgSelectAccount(Tables tables, CConfig& config, std::function<void()> resync,
                                     std::function<void()> closed, QWidget* parent)
    : ui::Dialog(kDialogId, parent), tables_(tables), config_(config), resync_(std::move(resync)),
      closed_(std::move(closed))
{
    setWindowTitle(QUtf8("Выбор клиента"));
    setModal(false);
    auto* grid = new QGridLayout(this);
    tabs_ = new QTabBar(this);
    ui::SetControlId(tabs_, kTabs);
    client_ = new QRadioButton(QUtf8("&Клиент:"), this);
    ui::SetControlId(client_, kClient);
    all_ = new QRadioButton(QUtf8("&Все клиенты"), this);
    ui::SetControlId(all_, kAllClients);
    clients_ = new QComboBox(this);
    ui::SetControlId(clients_, kClients);
    clients_->setEditable(true);
    clients_->setInsertPolicy(QComboBox::NoInsert);
    clients_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    clients_->setMinimumWidth(260);
    auto* close = new QPushButton(QUtf8("&Закрыть"), this);
    ui::SetControlId(close, ui::IDCANCEL);
    close->setDefault(true);
    grid->addWidget(tabs_, 0, 0, 1, 2);
    grid->addWidget(client_, 1, 0);
    grid->addWidget(clients_, 1, 1);
    grid->addWidget(all_, 2, 0, 1, 2);
    grid->addWidget(close, 3, 1, Qt::AlignRight);

    // The first tab always; the others only for markets the user has.
    markets_.push_back(Market::Stock);
    tabs_->addTab(QUtf8("ММВБ"));
    if (HasRows(tables_.rtsAccounts)) {
        markets_.push_back(Market::Rts);
        tabs_->addTab(QUtf8("РТС"));
    }
    if (HasRows(tables_.fortsAccounts)) {
        markets_.push_back(Market::Forts);
        tabs_->addTab(QUtf8("ФОРТС"));
    }
    tabs_->setCurrentIndex(0);
    Fill();

    connect(tabs_, &QTabBar::currentChanged, this, [this] { Fill(); });
    connect(clients_, &QComboBox::activated, this, [this] { Taken(); });
    connect(client_, &QRadioButton::clicked, this, [this] { Apply(); });
    connect(all_, &QRadioButton::clicked, this, [this] { AllClients(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseWindow(); });
}

CDlgSelectAccount::Market CDlgSelectAccount::CurrentMarket() const
{
    const int tab = tabs_->currentIndex();
    return tab >= 0 && tab < static_cast<int>(markets_.size()) ? markets_[tab] : Market::Stock;
}

const CTRowSet* CDlgSelectAccount::TableOf(Market market) const
{
    switch (market) {
    case Market::Stock: return tables_.accounts;
    case Market::Rts: return tables_.rtsAccounts;
    case Market::Forts: return tables_.fortsAccounts;
    }
    return nullptr;
}

std::string CDlgSelectAccount::Stored(Market market) const { return SettingOf(config_, market); }

void CDlgSelectAccount::Store(Market market, std::string value)
{
    switch (market) {
    case Market::Stock: config_.WriteMain(&SMainSettings::extraAccount, std::move(value)); break;
    case Market::Rts: config_.WriteMain(&SMainSettings::extraAccountRts, std::move(value)); break;
    case Market::Forts: config_.WriteMain(&SMainSettings::extraAccountForts, std::move(value)); break;
    }
}

void CDlgSelectAccount::Fill()
{
    clients_->clear();
    selection_ = appliedSelection_ = -1;
    const Market market = CurrentMarket();
    const CTRowSet* table = TableOf(market);
    if (!table) return;
    const std::vector<Item> items = CollectItems(*table, market);
    if (items.empty() && market != Market::Rts) return;
    const std::string stored = Stored(market);
    int chosen = -1;
    {
        std::lock_guard lock(table->GetRowsLock());
        const int key = table->GetHeader().FindColumn(ValueColumn(market));
        for (const Item& item : items) {
            clients_->addItem(ui::FromCp1251(item.text), item.row);
            const CTRow* row = table->GetRow(item.row);
            if (chosen < 0 && key >= 0 && row && row->GetText(key) == stored) chosen = clients_->count() - 1;
        }
    }
    clients_->setCurrentIndex(chosen);
    selection_ = appliedSelection_ = chosen;
    (stored.empty() ? all_ : client_)->setChecked(true);
}

void CDlgSelectAccount::Taken()
{
    selection_ = clients_->currentIndex();
    if (client_->isChecked()) Apply();
}

void CDlgSelectAccount::Apply()
{
    if (selection_ < 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Market market = CurrentMarket();
    const CTRowSet* table = TableOf(market);
    std::string value;
    bool found = false;
    if (table) {
        std::lock_guard lock(table->GetRowsLock());
        const int key = table->GetHeader().FindColumn(ValueColumn(market));
        const CTRow* row = table->GetRow(clients_->itemData(selection_).toInt());
        if (key >= 0 && row) {
            value = row->GetText(key);
            found = true;
        }
    }
    if (found) {
        Store(market, std::move(value));
        appliedSelection_ = selection_;
        if (resync_) resync_();
        client_->setChecked(true);
    }
    QApplication::restoreOverrideCursor();
}

void CDlgSelectAccount::AllClients()
{
    Store(CurrentMarket(), {});
    if (resync_) resync_();
}

void CDlgSelectAccount::LeaveCombo()
{
    // Typed text that chose nothing gives way to the client last applied.
    clients_->setCurrentIndex(appliedSelection_);
    Taken();
}

void CDlgSelectAccount::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        LeaveCombo();
        event->accept();
        return;
    }
    ui::Dialog::keyPressEvent(event);
}

void CDlgSelectAccount::closeEvent(QCloseEvent* event)
{
    event->ignore();
    CloseWindow();
}

void CDlgSelectAccount::CloseWindow()
{
    if (closing_) return;
    closing_ = true;
    Store(Market::Stock, {});
    if (resync_) resync_();
    hide();
    if (closed_) closed_();
    deleteLater();
}

}  // namespace kestra::tablewindows
