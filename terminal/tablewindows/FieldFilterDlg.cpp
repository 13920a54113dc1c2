/*
 * Lets the user divide a table's instruments between an available and a chosen list, each with its
 * own search field and header sorting. The sets in the model decide on which side a value stands;
 * the list widgets show those values that pass the side's search and are brought up to date after
 * the model. A value travels as one tab-joined text, split into cells to make a row and joined
 * again when that row is moved. Changes stay in the dialog's own model until OK passes the new
 * filter text to the callback.
 */
#include "terminal/tablewindows/FieldFilterDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/Services.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tablewindows/DialogWidgets.h"

namespace kestra::tablewindows {
namespace {

using kestra::ui::QUtf8;

// A list row's texts: one piece of the value a column, the last column
// holding the rest.
std::vector<std::string> RowTexts(const std::string& value, size_t columns)
{
    // The split limit lets the cells be joined back into the same value: with two columns, the
    // pieces A, B and C become the cells "A" and "B", tab, "C".
    std::vector<std::string> texts;
    for (std::string_view piece : SplitAt(value, '\t', std::max<size_t>(columns, 1)))
        texts.emplace_back(piece);
    return texts;
}

}  // namespace

CDlgFieldFilter::CDlgFieldFilter(FieldFilterModel model, std::vector<std::string> captions,
                                 ui::MessageBoxService& boxes, std::function<void(const std::string&)> apply,
                                 QWidget* parent)
    : ui::Dialog(kDialogId, parent), model_(std::move(model)), captions_(std::move(captions)), boxes_(boxes),
      apply_(std::move(apply))
{
    setWindowTitle(QUtf8("Фильтр для столбца"));
    static constexpr int kWidths[] = {200, 90, 50};
    std::vector<ui::ListColumn> columns;
    // The index is capped at 2, so a fourth column would take width 50 like the third instead of
    // reading past the array.
    for (size_t i = 0; i < captions_.size(); ++i)
        columns.push_back({captions_[i], kWidths[std::min<size_t>(i, 2)]});

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QUtf8("Доступные инструменты"), this), 0, 0);
    grid->addWidget(new QLabel(QUtf8("Выбранные инструменты"), this), 0, 2);
    for (const auto& [id, edit, column] : {std::tuple{kAvailable, kAvailableSearch, 0}, {kChosen, kChosenSearch, 2}}) {
        auto* list = new ui::ListView(this);
        ui::SetControlId(list, id);
        list->SetColumns(columns);
        list->SetMultiSelect(true);
        grid->addWidget(list, 1, column);
        auto* search = new QLineEdit(this);
        ui::SetControlId(search, edit);
        grid->addWidget(search, 2, column);
        // The ids are copied into the handlers, because the loop's variables are gone by the time
        // a signal arrives.
        connect(list, &ui::ListView::RowActivated, this, [this, id = id](int) { MoveSelected(id); });
        connect(list, &ui::ListView::HeaderClicked, this, [this, id = id](int c) { SortByColumn(id, c); });
        connect(search, &QLineEdit::textChanged, this, [this, id = id, edit = edit] { SearchChanged(id, edit); });
    }
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(MakeButton(this, kChoose, ">"));
    moves->addWidget(MakeButton(this, kGiveUp, "<"));
    moves->addStretch(1);
    grid->addLayout(moves, 1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(MakeButton(this, kReset, "Сброс"));
    bottom->addStretch(1);
    auto* ok = MakeButton(this, ui::IDOK, "OK");
    ok->setDefault(true);
    bottom->addWidget(ok);
    bottom->addWidget(MakeButton(this, ui::IDCANCEL, "Отмена"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    // The buttons are found by their ids, so they have to be created before this point.
    connect(Control<QPushButton>(kChoose), &QPushButton::clicked, this, [this] { MoveSelected(kAvailable); });
    connect(Control<QPushButton>(kGiveUp), &QPushButton::clicked, this, [this] { MoveSelected(kChosen); });
    connect(Control<QPushButton>(kReset), &QPushButton::clicked, this, [this] { Reset(); });
    connect(Control<QPushButton>(ui::IDOK), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(Control<QPushButton>(ui::IDCANCEL), &QPushButton::clicked, this, [this] { OnCancel(); });

    for (int list : {kAvailable, kChosen})
        for (const std::string& value : model_.Values(SideOf(list)))
            AddListRow(list, value);
}

void CDlgFieldFilter::AddListRow(int list, const std::string& value)
{
    List(list)->AddRow(RowTexts(value, std::max<size_t>(captions_.size(), 1)));
}

void CDlgFieldFilter::MoveSelected(int source)
{
    ui::ListView* from = List(source);
    const int target = source == kAvailable ? kChosen : kAvailable;
    const Side to = SideOf(target);
    const std::vector<int> rows = from->SelectedRows();
    // Walked from the back, so that with ascending row numbers a removal shifts only rows already
    // handled: for rows 2 and 5, taking out 5 leaves 2 in place.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        std::string value;
        for (int c = 0; c < from->columnCount(); ++c) {
            if (c > 0) value += '\t';
            value += from->Text(*it, c);
        }
        // Asked before the move, since after a successful one the target side holds the value in
        // either case.
        const bool wasThere = model_.Contains(to, value);
        if (to == Side::Chosen) {
            // With 98 values chosen and five new ones selected, two move and the third brings up
            // the message; the break leaves it and the rest where they are.
            if (!model_.AddToChosen(value)) {
                boxes_.Show(W("Достигнут максимум инструментов в фильтре"), W("Предупреждение"), ui::MbIcon::Warning);
                break;
            }
        } else {
            model_.AddToAvailable(value);
        }
        if (wasThere) continue;
        from->RemoveRow(*it);
        // A value hidden by the target's search changes sides without getting a row; it appears
        // once that search text is changed to one it matches.
        if (model_.Shows(to, value)) AddListRow(target, value);
    }
    Resort(target);
}

void CDlgFieldFilter::Reset()
{
    // A copy, because AddToAvailable erases from the very set that Values refers to, which would
    // break the loop.
    const std::set<std::string> chosen = model_.Values(Side::Chosen);
    for (const std::string& value : chosen) {
        model_.AddToAvailable(value);
        // Which row goes does not matter, as the whole list is being emptied. A search may have
        // left fewer rows than chosen values: with five chosen and two shown, the last three
        // passes find no row to remove.
        if (List(kChosen)->RowCount() > 0) List(kChosen)->RemoveRow(0);
        if (model_.Shows(Side::Available, value)) AddListRow(kAvailable, value);
    }
    Resort(kAvailable);
}

void CDlgFieldFilter::SearchChanged(int list, int edit)
{
    const Side side = SideOf(list);
    model_.SetSearch(side, cp1251::FromUtf8(Control<QLineEdit>(edit)->text().toStdString()));
    // Rebuilt from the model, since a shorter search text can bring back values that have no row
    // at the moment.
    List(list)->Clear();
    for (const std::string& value : model_.Values(side))
        if (model_.Shows(side, value)) AddListRow(list, value);
    // The refill follows the byte order of the set, so the column order picked by the user has to
    // be applied again.
    Resort(list);
}

void CDlgFieldFilter::SortByColumn(int list, int column)
{
    ui::ListView* view = List(list);
    ListState& state = State(list);
    // The first click on a column sorts it ascending, the second descending, the third ascending
    // again; a click on another column starts with ascending.
    const bool descending = state.sortColumn == column && state.ascending;
    // All captions are restored first, so the mark of the previously sorted column does not stay
    // behind.
    for (int c = 0; c < static_cast<int>(captions_.size()); ++c)
        view->headerItem()->setText(c, ui::FromCp1251(captions_[static_cast<size_t>(c)]));
    view->headerItem()->setText(
        column, ui::FromCp1251(captions_[static_cast<size_t>(column)] + (descending ? " (-)" : " (+)")));
    state.ascending = !descending;
    state.sortColumn = column;
    Resort(list);
}

void CDlgFieldFilter::Resort(int list)
{
    const ListState& state = State(list);
    // Until a header of this list has been clicked there is no sort column, and the rows keep the
    // order they were added in.
    if (state.sortColumn < 0) return;
    ui::ListView* view = List(list);
    const int c = state.sortColumn;
    // Texts compared byte-wise, at most 255 characters.
    auto text = [&](int row) { return view->Text(row, c).substr(0, 255); };
    if (state.ascending)
        view->SortRows([&](int a, int b) { return text(a) < text(b); });
    else
        view->SortRows([&](int a, int b) { return text(b) < text(a); });
}

void CDlgFieldFilter::OnOK()
{
    // The text is passed on before the base class handles OK; without a callback that handling
    // still takes place.
    if (apply_) apply_(model_.FilterText());
    ui::Dialog::OnOK();
}

}  // namespace kestra::tablewindows
