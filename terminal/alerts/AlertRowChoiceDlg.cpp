/*
 * Runs a two-list row picker over a RowChoiceModel: the model holds which rows are chosen and both
 * search filters, and the widgets show its state. A button, an activated row or a search edit
 * first changes the model, then ShowLists refills both lists from it. List rows carry the model's
 * item number, by which a selection finds its way back whatever the sorting or filter. The chosen
 * keys are read from the model after OK.
 */
#include "terminal/alerts/AlertRowChoiceDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/alerts/AlertDialogParts.h"

namespace kestra::alerts {
namespace {

using kestra::ui::QUtf8;

ui::ListView* RowList(QWidget* parent, int id)
{
    auto* list = new ui::ListView(parent);
    ui::SetControlId(list, id);
    list->SetColumns({{"", 220}});
    list->setHeaderHidden(true);
    list->SetMultiSelect(true);
    return list;
}

QLineEdit* SearchEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    ui::SetControlId(edit, id);
    return edit;
}

// The lines sorted by their texts, as the sorted lists show them.
void Fill(ui::ListView& list, std::vector<RowChoiceModel::Line> lines)
{
    // Stable, so rows with equal titles keep the order the model gave them.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.title < b.title; });
    list.Clear();
    for (const auto& line : lines)
        list.AddRow({line.title}, line.item);
}

std::vector<int> SelectedItems(const ui::ListView& list)
{
    std::vector<int> items;
    // The stored item, not the list position: items 0 "B" and 1 "A" are shown as A, B, so
    // selecting the first row gives 1.
    for (int row : list.SelectedRows())
        items.push_back(static_cast<int>(list.RowData(row)));
    return items;
}

}  // namespace

// The model is built in the initializer list, so a caller that must hold the reference sets while
// titles are read needs to hold them just across construction, not while the dialog runs.
AlertRowChoiceDlg::AlertRowChoiceDlg(const CTableProcess& table, const SpectatorKeys& keys,
                                     const SpectatorTextContext& context, QWidget* parent)
    : ui::Dialog(IDD_ALERT_ROW_CHOICE, parent), model_(table, keys, context)
{
    setWindowTitle(QUtf8("Выбор данных"));
    available_ = RowList(this, IDC_ROWS_AVAILABLE);
    chosen_ = RowList(this, IDC_ROWS_CHOSEN);
    QLineEdit* leftSearch = SearchEdit(this, IDC_ROWS_AVAILABLE_SEARCH);
    QLineEdit* rightSearch = SearchEdit(this, IDC_ROWS_CHOSEN_SEARCH);
    QPushButton* add = Button(this, IDC_ROWS_ADD, ">");
    QPushButton* remove = Button(this, IDC_ROWS_REMOVE, "<");
    QPushButton* clear = Button(this, IDC_ROWS_CLEAR, "Очистить");
    QPushButton* ok = Button(this, ui::IDOK, "OK");
    ok->setDefault(true);
    QPushButton* cancel = Button(this, ui::IDCANCEL, "Отмена");

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QUtf8("Доступные ряды"), this), 0, 0);
    grid->addWidget(new QLabel(QUtf8("Выбранные ряды"), this), 0, 2);
    grid->addWidget(available_, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addWidget(clear);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(chosen_, 1, 2);
    grid->addWidget(leftSearch, 2, 0);
    grid->addWidget(rightSearch, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    connect(add, &QPushButton::clicked, this, [this] { Move(true); });
    connect(remove, &QPushButton::clicked, this, [this] { Move(false); });
    // The activated row's number is ignored: Move takes the whole selection, as it does for the
    // buttons.
    connect(available_, &ui::ListView::RowActivated, this, [this](int) { Move(true); });
    connect(chosen_, &ui::ListView::RowActivated, this, [this](int) { Move(false); });
    connect(clear, &QPushButton::clicked, this, [this] {
        model_.ClearChosen();
        ShowLists();
    });
    connect(leftSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The model is given its filter in CP1251, while Qt's text comes out as UTF-8.
        model_.SetAvailableFilter(cp1251::FromUtf8(text.toStdString()));
        ShowLists();
    });
    connect(rightSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.SetChosenFilter(cp1251::FromUtf8(text.toStdString()));
        ShowLists();
    });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // None of the handlers above has run yet, so the first fill is done by hand.
    ShowLists();
}

void AlertRowChoiceDlg::ShowLists()
{
    Fill(*available_, model_.Available());
    Fill(*chosen_, model_.Chosen());
}

// The selected items are copied out before ShowLists clears and refills both lists. With nothing
// selected the model is given an empty list.
void AlertRowChoiceDlg::Move(bool toChosen)
{
    if (toChosen) {
        model_.Choose(SelectedItems(*available_));
    } else {
        model_.Unchoose(SelectedItems(*chosen_));
    }
    ShowLists();
}

}  // namespace kestra::alerts
