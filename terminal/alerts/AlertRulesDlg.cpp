/*
 * Shows the engine's alert rules as lines of a list, where the user adds, edits, deletes and
 * switches them on or off by checkbox. Each line stores its rule's number and a key made from the
 * rule's content, and LineRule checks the two against the engine before a line is acted on. Edits
 * run on a copy of the rule through EditSpectatorRule, go to the engine, and are read back into
 * the line. The filling_ flag separates the dialog's own writes to the list from the user's
 * clicks. AddTableAlert adds a rule for a given table without using the list.
 */
#include "terminal/alerts/AlertRulesDlg.h"
#include "terminal/alerts/AlertDialogParts.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WinIds.h"
#include "terminal/alerts/AlertRuleDialogs.h"
#include "terminal/alerts/engine/AlertEngine.h"

namespace kestra::alerts {
namespace {

// The item data role of a line's rule key.
constexpr int kRuleKeyRole = Qt::UserRole + 7;

// A rule's key: its table and what it stores, which outlive its number. The
// condition is taken in its readable form: its column numbers follow their
// names when the engine places the rule against its table's columns.
QByteArray RuleKey(const SpectatorRule& rule)
{
    SpectatorRule kept = rule;
    kept.filter.clear();
    kept.columns.clear();
    // The separator keeps the table name from running into the rest: "ab" with "c" and "a" with
    // "bc" give different keys.
    const std::string key = rule.table + '\x01' + SpectatorRuleToString(kept, {});
    return QByteArray(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

AlertRulesDlg::AlertRulesDlg(AlertDialogServices& services, QWidget* parent)
    : ui::Dialog(IDD_ALERT_RULES, parent), services_(services)
{
    setWindowTitle(QString::fromUtf8("Настройка оповещений"));
    list_ = new ui::ListView(this);
    ui::SetControlId(list_, IDC_RULES_LIST);
    list_->SetColumns({{W("Таблица"), 150}, {W("Условие"), 200}, {W("Данные"), 130}});
    // Otherwise the header would size the last column itself and override the width resizeEvent
    // sets.
    list_->header()->setStretchLastSection(false);
    QPushButton* add = Button(this, IDC_RULES_NEW, "Новое оповещение...");
    QPushButton* change = Button(this, IDC_RULES_CHANGE, "Изменить...");
    QPushButton* remove = Button(this, IDC_RULES_DELETE, "Удалить");
    QPushButton* ok = Button(this, ui::IDOK, "OK");
    ok->setDefault(true);

    // The list stretches; the rule buttons stay at the bottom left, OK at the bottom right.
    auto* grid = new QGridLayout(this);
    grid->addWidget(list_, 0, 0, 1, 5);
    grid->setRowStretch(0, 1);
    grid->addWidget(add, 1, 0);
    grid->addWidget(change, 1, 1);
    grid->addWidget(remove, 1, 2);
    grid->setColumnStretch(3, 1);
    grid->addWidget(ok, 1, 4);
    resize(520, 300);

    connect(add, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(change, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(list_, &ui::ListView::RowActivated, this, [this](int) { OnChange(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    // Qt also emits itemChanged for changes made by code, hence the filling_ check in the handler.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

bool AlertRulesDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    for (const SpectatorRule& rule : services_.Engine().GetAllRules())
        AddLine(rule);
    return true;
}

void AlertRulesDlg::AddLine(const SpectatorRule& rule)
{
    std::shared_ptr<CTableProcess> table = services_.FindTable(rule.table);
    // A rule whose table is not found gets no line but stays in the engine.
    if (!table) return;
    filling_ = true;
    const int row = list_->AddRow({table->GetCaption(), "", ""}, 0);
    list_->topLevelItem(row)->setFlags(list_->topLevelItem(row)->flags() | Qt::ItemIsUserCheckable);
    // FillLine sets and clears the flag itself; it does not nest, so a caller's own true would not
    // survive that call.
    filling_ = false;
    FillLine(row, rule);
}

void AlertRulesDlg::FillLine(int row, const SpectatorRule& rule)
{
    filling_ = true;
    QTreeWidgetItem* item = list_->topLevelItem(row);
    list_->SetText(row, 1, rule.conditionText);
    list_->SetText(row, 2, RuleRowsText(rule, services_));
    item->setCheckState(0, rule.enabled ? Qt::Checked : Qt::Unchecked);
    item->setData(0, kRuleKeyRole, RuleKey(rule));
    list_->SetRowData(row, rule.id);
    filling_ = false;
}

// Returns the current number of the line's rule, or -1 for no line or, after a message, no
// matching rule. If a line holds 5 but the rule with its key is now 8, the check on 5 fails, the
// search finds 8, and the line is updated to 8. Among rules with equal keys the first found wins.
int AlertRulesDlg::LineRule(int row)
{
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return -1;
    const QByteArray key = item->data(0, kRuleKeyRole).toByteArray();
    const int id = static_cast<int>(list_->RowData(row));
    const SpectatorRule held = services_.Engine().GetRule(id);
    if (held.id >= 0 && RuleKey(held) == key) return id;
    for (const SpectatorRule& rule : services_.Engine().GetAllRules()) {
        if (RuleKey(rule) != key) continue;
        filling_ = true;
        list_->SetRowData(row, rule.id);
        filling_ = false;
        return rule.id;
    }
    services_.Boxes().Show(W("Этого оповещения больше нет: оповещения были загружены заново. Ничего не изменено."), {},
                           ui::MbIcon::Information);
    return -1;
}

void AlertRulesDlg::OnItemChanged(QTreeWidgetItem* item)
{
    if (filling_ || !item) return;
    const int row = list_->indexOfTopLevelItem(item);
    // A line just added still carries 0 until FillLine gives it the rule's number.
    if (static_cast<int>(list_->RowData(row)) <= 0) return;
    const bool on = item->checkState(0) == Qt::Checked;
    const int id = LineRule(row);
    SpectatorRule rule = services_.Engine().GetRule(id);
    // Text changes raise the same signal, so an unchanged check state ends here. A failed LineRule
    // gives -1 and ends here too.
    if (rule.id < 0 || rule.enabled == on) return;
    rule.enabled = on;
    if (services_.Engine().UpdateRule(id, rule)) FillLine(row, services_.Engine().GetRule(id));
}

void AlertRulesDlg::OnNew()
{
    SpectatorRule rule;
    if (!EditSpectatorRule(rule, MakeAlertEditorFactory(services_, this))) return;
    rule.id = services_.Engine().AddRule(rule);
    // The rule needs its engine number before AddLine, which stores it in the line.
    if (rule.id >= 0) AddLine(rule);
}

void AlertRulesDlg::OnChange()
{
    // Only the first selected line is edited.
    const std::vector<int> rows = list_->SelectedRows();
    if (rows.empty()) return;
    const int id = LineRule(rows.front());
    SpectatorRule rule = services_.Engine().GetRule(id);
    if (rule.id < 0) return;
    if (!EditSpectatorRule(rule, MakeAlertEditorFactory(services_, this))) return;
    services_.Engine().UpdateRule(id, rule);
    // Reading the rule back also renews the line's key, which the edit may have changed.
    FillLine(rows.front(), services_.Engine().GetRule(id));
}

void AlertRulesDlg::OnDelete()
{
    const std::vector<int> rows = list_->SelectedRows();
    if (rows.empty()) return;
    const int id = LineRule(rows.front());
    if (id < 0) return;
    services_.Engine().RemoveRule(id);
    list_->RemoveRow(rows.front());
}

// Widening from 520 to 600 takes a column of 130 to 210. The first event only records the width,
// and the column never goes below 0.
void AlertRulesDlg::resizeEvent(QResizeEvent* event)
{
    ui::Dialog::resizeEvent(event);
    const int width = event->size().width();
    // "Данные" takes what the dialog gains or loses in width.
    if (lastWidth_ >= 0 && list_) list_->setColumnWidth(2, std::max(0, list_->columnWidth(2) + width - lastWidth_));
    lastWidth_ = width;
}

// Returns the new rule's number, or nothing when the editor is cancelled or the engine does not
// add the rule.
std::optional<int> AddTableAlert(AlertDialogServices& services, const std::string& table, const SpectatorKeys& rowKeys,
                                 QWidget* parent)
{
    SpectatorRule rule;
    // Not a new rule to the editor: the table stays fixed.
    rule.id = 0;
    rule.table = table;
    rule.rowKeys = rowKeys;
    if (!EditSpectatorRule(rule, MakeAlertEditorFactory(services, parent))) return std::nullopt;
    const int id = services.Engine().AddRule(rule);
    if (id < 0) return std::nullopt;
    return id;
}

}  // namespace kestra::alerts
