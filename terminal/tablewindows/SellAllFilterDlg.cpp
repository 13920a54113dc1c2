/*
 * Asks for a client and one of that client's accounts, offering the values found in marked rows of
 * the accounts table. Picking a client refills the account combo and drops the earlier account, so
 * client_ and account_ stay a pair. Both are kept as cp1251 text, and both are empty for the blank
 * entry.
 */
#include "terminal/tablewindows/SellAllFilterDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::tablewindows {
namespace {

using kestra::ui::QUtf8;

// An empty entry first, then the values sorted.
void Fill(QComboBox* combo, std::vector<std::string> values)
{
    // Sorts by bytes, not as numbers: "10" comes before "9".
    std::sort(values.begin(), values.end());
    combo->clear();
    combo->addItem(QString());
    for (const std::string& v : values)
        combo->addItem(ui::FromCp1251(v));
}

}  // namespace

// For rows (A1, X), (A1, Y) and (B2, Z), Clients gives A1 and B2, while Accounts for A1 gives X
// and Y. The client argument is ignored in Clients mode, and without a "memberid" column the
// result is empty.
std::vector<std::string> CDlgSellAllFilter::CollectValues(const CTRowSet& accounts, Mode mode,
                                                          const std::string& client)
{
    std::lock_guard lock(accounts.GetRowsLock());
    const int code = accounts.GetHeader().FindColumn("memberid");
    const int account = accounts.GetHeader().FindColumn("firmaccount");
    std::vector<std::string> out;
    for (int r = 0; r < accounts.GetCount(); ++r) {
        const CTRow* row = accounts.GetRow(r);
        if (!row || row->GetMark() == 0 || code < 0) continue;
        std::string value;
        if (mode == Mode::Clients) {
            value = row->GetText(code);
        } else if (row->GetText(code) == client && account >= 0) {
            value = row->GetText(account);
        }
        // Empty values are skipped, as Fill puts in its own blank entry; repeats are dropped and
        // table order is kept.
        if (!value.empty() && std::find(out.begin(), out.end(), value) == out.end()) out.push_back(std::move(value));
    }
    return out;
}

CDlgSellAllFilter::CDlgSellAllFilter(const CTRowSet& accounts, QWidget* parent)
    : ui::Dialog(kDialogId, parent), accounts_(accounts)
{
    setWindowTitle(QUtf8("Продать все ЦБ"));
    auto* grid = new QGridLayout(this);
    auto* clients = new QComboBox(this);
    // ClientChosen finds both combos again by these ids.
    ui::SetControlId(clients, kClients);
    auto* accountsCombo = new QComboBox(this);
    ui::SetControlId(accountsCombo, kAccounts);
    grid->addWidget(new QLabel(QUtf8("Клиент:"), this), 0, 0);
    grid->addWidget(clients, 0, 1);
    grid->addWidget(new QLabel(QUtf8("Счет:"), this), 1, 0);
    grid->addWidget(accountsCombo, 1, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QUtf8("ОК"), this);
    ui::SetControlId(ok, ui::IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QUtf8("Отмена"), this);
    ui::SetControlId(cancel, ui::IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    Fill(clients, CollectValues(accounts_, Mode::Clients, {}));
    // No accounts are offered until a client is picked.
    accountsCombo->addItem(QString());
    connect(clients, &QComboBox::activated, this, [this] { ClientChosen(); });
    connect(accountsCombo, &QComboBox::activated, this,
            [this, accountsCombo] { account_ = cp1251::FromUtf8(accountsCombo->currentText().toStdString()); });
    connect(ok, &QPushButton::clicked, this, [this] { EndDialog(ui::IDOK); });
    connect(cancel, &QPushButton::clicked, this, [this] { EndDialog(ui::IDCANCEL); });
}

void CDlgSellAllFilter::ClientChosen()
{
    client_ = cp1251::FromUtf8(Control<QComboBox>(kClients)->currentText().toStdString());
    // Refilling the combo does not emit activated, so the old account would otherwise remain
    // beside the new client.
    account_.clear();
    // After the blank entry client_ is empty, and only rows with an empty "memberid" match.
    Fill(Control<QComboBox>(kAccounts), CollectValues(accounts_, Mode::Accounts, client_));
}

}  // namespace kestra::tablewindows
