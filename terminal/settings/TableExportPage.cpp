/*
 * Lets the user edit how a table is exported and which columns, in what order, go to its database
 * export. The presenter works on its own copy, values_ and two column lists, which Load fills from
 * the table and its header, so Load has to come first. The page widget is the presenter's view and
 * moves the values to and from its controls through one shared Exchange. Clicks go to the
 * presenter, which asks the view for rows or input, changes the copy and has the view show it
 * again. OnApply then hands the copy to the table and the kept window settings.
 */
#include "terminal/settings/TableExportPage.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Services.h"
#include "terminal/settings/ConfigTree.h"
#include "terminal/tables/CTableData.h"

#include "platform/ui/QtConvert.h"
#include "terminal/settings/ColumnLists.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <type_traits>

namespace kestra::settings {

std::string WorkbookPath(const STableExportSettings& s) { return s.excelDir + s.excelBook + kWorkbookExtension; }

// "/data/day.v2.xlsx" gives the folder "/data/" and the book "day.v2": just the text from the last
// dot on is dropped. Folders are split at '/' alone, so a backslash stays part of the name.
void TakeWorkbookPath(STableExportSettings& s, const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot belongs to the name and starts no extension: ".xlsx" stays whole instead of
    // leaving an empty book name.
    s.excelBook = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    s.excelDir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // WorkbookPath joins the parts without adding a separator, so the folder has to end in one. A
    // path without a slash leaves the folder empty here, and it becomes "/".
    if (s.excelDir.empty() || s.excelDir.back() != '/') s.excelDir += '/';
}

void TakeTypedWorkbook(STableExportSettings& s, const std::string& typed)
{
    // Unchanged text must not be split again. With the folder "/data/" and an empty book the page
    // shows "/data/.xlsx"; splitting that would make ".xlsx" the book, and the next path shown
    // would be "/data/.xlsx.xlsx".
    if (typed.empty() || typed == WorkbookPath(s)) return;
    if (typed.find('/') != std::string::npos) {
        TakeWorkbookPath(s, typed);
        return;
    }
    // For a bare name TakeWorkbookPath sets the folder to "/", so the folder is put aside first
    // and restored after. "week.xlsx" typed while the folder is "/data/" ends as "/data/" and
    // "week".
    const std::string folder = s.excelDir;
    TakeWorkbookPath(s, typed);
    s.excelDir = folder;
}

// ---- presenter

TableExportPresenter::TableExportPresenter(CTableData& table, STableWindowSettings& kept, ITableExportView& view)
    : table_(table), kept_(kept), view_(view)
{
}

// Appends to exported_ and others_, so both have to be empty at the call. The table is read under
// its rows lock, which is released before the view is called. Without a row set both lists stay
// empty.
void TableExportPresenter::Load()
{
    if (CTRowSet* rows = table_.GetRowSet()) {
        std::lock_guard lock(table_.GetRowsLock());
        values_ = table_.GetExport().GetSettings();
        // With no fields chosen yet, the export collects its own columns, and that list alone is
        // read back into the copy.
        if (values_.adoExportFields.empty()) {
            table_.GetExport().CollectExportColumns();
            values_.adoExportFields = table_.GetExport().GetSettings().adoExportFields;
        }
        const CTHeader& header = rows->GetHeader();
        // One flag for each header column, so that a column already in exported_ is not offered
        // among the others too.
        std::vector<bool> taken(static_cast<std::size_t>(header.GetColumnCount()), false);
        for (int index : values_.adoExportFields) {
            // The first index outside the header ends the list. With five columns, {2, 0, 9, 1}
            // exports 2 and 0; column 1 then goes to the others, unless it has departed.
            if (index < 0 || index >= header.GetColumnCount()) break;
            exported_.push_back({header.GetColumn(index)->GetCaption(), index});
            taken[static_cast<std::size_t>(index)] = true;
        }
        // A column the server no longer sends would only ever send empty values.
        for (int i = 0; i < header.GetColumnCount(); ++i)
            if (!taken[static_cast<std::size_t>(i)] && !header.GetColumn(i)->IsDeparted())
                others_.push_back({header.GetColumn(i)->GetCaption(), i});
    }
    view_.Show(values_);
    ShowFields(-1);
}

// "selected" is the row to make current in the exported list, -1 for none. Adding and removing
// change both lists, so both are sent together.
void TableExportPresenter::ShowFields(int selected) { view_.ShowFields(exported_, selected, others_); }

// Show writes the controls from values_, so they are read into it first; otherwise edits made
// since the last Show would be lost. A failed check ends the call before the dialog opens. What
// was read stays in values_ even if no file is chosen, but the table gets it in OnApply.
void TableExportPresenter::OnBrowseText()
{
    if (!view_.Read(values_)) return;
    if (std::optional<std::string> path = view_.ChooseTextFile(values_.fileName)) {
        values_.fileName = *path;
        view_.Show(values_);
    }
}

void TableExportPresenter::OnBrowseWorkbook()
{
    if (!view_.Read(values_)) return;
    // The dialog starts from the joined path, and its answer is split back into folder and book.
    if (std::optional<std::string> path = view_.ChooseWorkbook(WorkbookPath(values_))) {
        TakeWorkbookPath(values_, *path);
        view_.Show(values_);
    }
}

namespace {

// The selected entries to the end of the other list, in their order.
void MoveSelected(std::vector<FormatColumn>& from, std::vector<FormatColumn>& to, const std::vector<int>& selected)
{
    // All copies are made before the first erase, while the indices still fit "from". The indices
    // have to be distinct: a repeated one would be copied twice and would also erase a neighbour.
    for (int i : selected)
        if (i >= 0 && i < static_cast<int>(from.size())) to.push_back(from[static_cast<std::size_t>(i)]);
    // Erasing from the highest index down keeps the lower ones valid. Rows 1 and 3 of {A, B, C, D}
    // append B and D, then 3 and 1 are erased, which leaves {A, C}.
    std::vector<int> sorted = selected;
    std::sort(sorted.rbegin(), sorted.rend());
    for (int i : sorted)
        if (i >= 0 && i < static_cast<int>(from.size())) from.erase(from.begin() + i);
}

}  // namespace

void TableExportPresenter::OnAdd()
{
    MoveSelected(others_, exported_, view_.SelectedOthers());
    ShowFields(-1);
}

void TableExportPresenter::OnRemove()
{
    MoveSelected(exported_, others_, view_.SelectedExported());
    ShowFields(-1);
}

// Both positions must lie inside exported_; the four callers check this. "to" is the place in the
// finished list, as the field is taken out before it is put back: moving row 1 of {A, B, C, D} to
// 3 goes through {A, C, D} to {A, C, D, B}. The moved row is made current again, so the next click
// moves the same field.
void TableExportPresenter::Reorder(int to, int caret)
{
    FormatColumn c = exported_[static_cast<std::size_t>(caret)];
    exported_.erase(exported_.begin() + caret);
    exported_.insert(exported_.begin() + to, std::move(c));
    ShowFields(to);
}

void TableExportPresenter::OnTop()
{
    const int c = view_.ExportedCaret();
    // The caret is -1 when no row is current; "c > 0" turns that away together with the first row,
    // which can't go higher.
    if (c > 0 && c < static_cast<int>(exported_.size())) Reorder(0, c);
}

void TableExportPresenter::OnUp()
{
    const int c = view_.ExportedCaret();
    if (c > 0 && c < static_cast<int>(exported_.size())) Reorder(c - 1, c);
}

void TableExportPresenter::OnDown()
{
    const int c = view_.ExportedCaret();
    // The last row has nowhere to go. In an empty list the bound is -1, so no caret passes.
    if (c >= 0 && c < static_cast<int>(exported_.size()) - 1) Reorder(c + 1, c);
}

void TableExportPresenter::OnBottom()
{
    const int c = view_.ExportedCaret();
    const int n = static_cast<int>(exported_.size());
    if (c >= 0 && c < n - 1) Reorder(n - 1, c);
}

// Reads into a copy first, so a failed check leaves values_, the table and the kept settings as
// they were.
bool TableExportPresenter::OnApply()
{
    STableExportSettings read = values_;
    if (!view_.Read(read)) return false;
    values_ = read;
    // Exchange does not carry the field list, so the order shown on the page enters the settings
    // here.
    values_.adoExportFields.clear();
    for (const FormatColumn& c : exported_)
        values_.adoExportFields.push_back(c.index);
    // Taking the settings also asks for every row at the next database and
    // workbook export and lets a stopped database export run again.
    table_.GetExport().ApplySettings(values_);
    kept_.exports = values_;
    if (values_.fileExport || values_.excelExport || values_.adoExport) table_.RunExport();
    return true;
}

// ---- page widget

namespace {

using kestra::ui::Q;

}  // namespace

// The presenter receives the page as its view while the page is still being built. That works
// because its constructor just stores the reference; Load runs from OnInitialUpdate, when the
// controls exist.
CFormCfgTblExport::CFormCfgTblExport(CTableData& table, STableWindowSettings& kept, ui::FileDialogService& files,
                                     QWidget* parent)
    : SettingsPage(page::kTableExport, parent), files_(files), presenter_(table, kept, *this)
{
    auto* layout = new QGridLayout(this);

    auto* text = new QGroupBox(this);
    auto* tl = new QGridLayout(text);
    tl->addWidget(ui::MakeControl<QCheckBox>(text, IDC_EXPORT_FILE, "&Текстовый файл с разделителями"), 0, 0, 1, 2);
    // The paths are chosen with "...", so an export never goes to a half-typed path.
    auto* filePath = ui::MakeControl<QLineEdit>(text, IDC_EXPORT_FILE_PATH);
    filePath->setReadOnly(true);
    auto* fileBrowse = ui::MakeControl<QPushButton>(text, IDC_EXPORT_FILE_BROWSE, "...");
    tl->addWidget(filePath, 1, 0);
    tl->addWidget(fileBrowse, 1, 1);
    // The two radio buttons share the group box as parent, which makes Qt treat them as one
    // exclusive pair.
    tl->addWidget(ui::MakeControl<QRadioButton>(text, IDC_EXPORT_FILE_APPEND, "&Динамика изменения"), 2, 0);
    tl->addWidget(ui::MakeControl<QRadioButton>(text, IDC_EXPORT_FILE_REWRITE, "&Последние данные"), 3, 0);
    layout->addWidget(text, 0, 0);

    auto* excel = new QGroupBox(this);
    auto* el = new QGridLayout(excel);
    el->addWidget(ui::MakeControl<QCheckBox>(excel, IDC_EXPORT_EXCEL, "Та&блица MS Excel"), 0, 0, 1, 3);
    el->addWidget(new QLabel(QString::fromUtf8("&Книга:"), excel), 1, 0);
    auto* book = ui::MakeControl<QLineEdit>(excel, IDC_EXPORT_BOOK);
    book->setReadOnly(true);
    auto* bookBrowse = ui::MakeControl<QPushButton>(excel, IDC_EXPORT_BOOK_BROWSE, "...");
    el->addWidget(book, 1, 1);
    el->addWidget(bookBrowse, 1, 2);
    el->addWidget(new QLabel(QString::fromUtf8("&Лист:"), excel), 2, 0);
    el->addWidget(ui::MakeControl<QLineEdit>(excel, IDC_EXPORT_SHEET), 2, 1);
    auto* offset = new QGroupBox(QString::fromUtf8("Смещение таблицы на листе:"), excel);
    auto* ol = new QGridLayout(offset);
    ol->addWidget(new QLabel(QString::fromUtf8("К&олонок:"), offset), 0, 0);
    ol->addWidget(ui::MakeControl<QLineEdit>(offset, IDC_EXPORT_X), 0, 1);
    ol->addWidget(new QLabel(QString::fromUtf8("Стро&к:"), offset), 1, 0);
    ol->addWidget(ui::MakeControl<QLineEdit>(offset, IDC_EXPORT_Y), 1, 1);
    el->addWidget(offset, 3, 0, 1, 3);
    layout->addWidget(excel, 1, 0);

    auto* ado = new QGroupBox(this);
    auto* al = new QGridLayout(ado);
    al->addWidget(ui::MakeControl<QCheckBox>(ado, IDC_EXPORT_ADO, "ADO"), 0, 0, 1, 2);
    const struct {
        int id;
        const char* label;
    } adoEdits[] = {{IDC_EXPORT_CONNECT, "Строка соединения:"},
                    {IDC_EXPORT_USER, "Пользователь:"},
                    {IDC_EXPORT_PASSWORD, "Пароль:"},
                    {IDC_EXPORT_PROC, "Процедура:"}};
    int row = 1;
    for (const auto& e : adoEdits) {
        al->addWidget(new QLabel(QString::fromUtf8(e.label), ado), row, 0);
        auto* edit = ui::MakeControl<QLineEdit>(ado, e.id);
        // The echo mode changes what is drawn, not the text the edit holds.
        if (e.id == IDC_EXPORT_PASSWORD) edit->setEchoMode(QLineEdit::Password);
        al->addWidget(edit, row++, 1);
    }
    layout->addWidget(ado, 2, 0);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QString::fromUtf8("Экспортируемые поля:"), this), 0, 0);
    auto* others = ui::MakeControl<QListWidget>(this, IDC_EXPORT_OTHERS);
    auto* exported = ui::MakeControl<QListWidget>(this, IDC_EXPORT_FIELDS);
    for (QListWidget* list : {others, exported})
        ui::KeepNoRowOnFocus(*list);
    // Several rows can be moved between the lists at once, while the order buttons work on the
    // single current row.
    others->setSelectionMode(QAbstractItemView::ExtendedSelection);
    exported->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fields->addWidget(others, 1, 0);
    auto* moves = new QVBoxLayout;
    auto* add = ui::MakeControl<QPushButton>(this, IDC_EXPORT_ADD, ">");
    auto* remove = ui::MakeControl<QPushButton>(this, IDC_EXPORT_REMOVE, "<");
    moves->addWidget(add);
    moves->addWidget(remove);
    fields->addLayout(moves, 1, 1);
    fields->addWidget(exported, 1, 2);
    auto* order = new QVBoxLayout;
    auto* top = ui::MakeControl<QPushButton>(this, IDC_EXPORT_TOP, "<<");
    auto* up = ui::MakeControl<QPushButton>(this, IDC_EXPORT_UP, "<");
    auto* down = ui::MakeControl<QPushButton>(this, IDC_EXPORT_DOWN, ">");
    auto* bottom = ui::MakeControl<QPushButton>(this, IDC_EXPORT_BOTTOM, ">>");
    for (QPushButton* b : {top, up, down, bottom})
        order->addWidget(b);
    fields->addLayout(order, 1, 3);
    layout->addLayout(fields, 0, 1, 3, 1);
    auto* apply = ui::MakeControl<QPushButton>(this, IDC_EXPORT_APPLY, "Применить");
    layout->addWidget(apply, 3, 1);

    connect(fileBrowse, &QPushButton::clicked, this, [this] { presenter_.OnBrowseText(); });
    connect(bookBrowse, &QPushButton::clicked, this, [this] { presenter_.OnBrowseWorkbook(); });
    // Ticking ADO runs the page's checks at once. The values go into a scratch copy that is
    // dropped, so the presenter's stay as they are. "clicked" is not emitted by setChecked, so
    // filling the page from code does not start this.
    connect(Control<QCheckBox>(IDC_EXPORT_ADO), &QCheckBox::clicked, this, [this] {
        STableExportSettings v = presenter_.Values();
        Read(v);
    });
    connect(add, &QPushButton::clicked, this, [this] { presenter_.OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { presenter_.OnRemove(); });
    // The first press of a double click has already selected the row, so the handler of the button
    // serves here too.
    connect(others, &QListWidget::itemDoubleClicked, this, [this] { presenter_.OnAdd(); });
    connect(exported, &QListWidget::itemDoubleClicked, this, [this] { presenter_.OnRemove(); });
    connect(top, &QPushButton::clicked, this, [this] { presenter_.OnTop(); });
    connect(up, &QPushButton::clicked, this, [this] { presenter_.OnUp(); });
    connect(down, &QPushButton::clicked, this, [this] { presenter_.OnDown(); });
    connect(bottom, &QPushButton::clicked, this, [this] { presenter_.OnBottom(); });
    connect(apply, &QPushButton::clicked, this, [this] { presenter_.OnApply(); });
}

// One list of controls serves both directions: values to controls, and controls to values when
// Saving() is true. A new setting added here is therefore both shown and read. Conversions back
// into v are done while saving only.
void CFormCfgTblExport::Exchange(ui::DataExchange& dx, STableExportSettings& v)
{
    dx.Check(IDC_EXPORT_FILE, v.fileExport);
    dx.Text(IDC_EXPORT_FILE_PATH, v.fileName);
    // The radio group works with a position in the list of ids: 0 is append, 1 is rewrite, which
    // matches fileTruncate.
    int mode = v.fileTruncate ? 1 : 0;
    dx.Radio({IDC_EXPORT_FILE_APPEND, IDC_EXPORT_FILE_REWRITE}, mode);
    if (dx.Saving()) v.fileTruncate = mode != 0;
    // This tick has to be exchanged before the sheet name below, since the name's length check
    // depends on it.
    dx.Check(IDC_EXPORT_EXCEL, v.excelExport);
    // The edit shows one path made of two settings. While saving, v still holds the old folder and
    // book when TakeTypedWorkbook compares the text with them.
    std::string book = WorkbookPath(v);
    dx.Text(IDC_EXPORT_BOOK, book);
    if (dx.Saving()) TakeTypedWorkbook(v, book);
    dx.Text(IDC_EXPORT_SHEET, v.excelSheet);
    // A workbook's sheet takes a name of so many characters: a longer one is
    // shown whole and named while the workbook export is on, never cut into
    // another sheet's name.
    if (v.excelExport) dx.MaxChars(IDC_EXPORT_SHEET, v.excelSheet, kMaxSheetName);
    dx.Int(IDC_EXPORT_X, v.excelX);
    dx.Int(IDC_EXPORT_Y, v.excelY);
    dx.Check(IDC_EXPORT_ADO, v.adoExport);
    dx.Text(IDC_EXPORT_CONNECT, v.adoConnect);
    // The length checks of the database settings apply whether or not the ADO export is ticked.
    dx.MaxChars(IDC_EXPORT_CONNECT, v.adoConnect, 255);
    dx.Text(IDC_EXPORT_USER, v.adoUser);
    dx.MaxChars(IDC_EXPORT_USER, v.adoUser, 50);
    dx.Text(IDC_EXPORT_PASSWORD, v.adoPwd);
    dx.MaxChars(IDC_EXPORT_PASSWORD, v.adoPwd, 50);
    dx.Text(IDC_EXPORT_PROC, v.adoProc);
    dx.MaxChars(IDC_EXPORT_PROC, v.adoProc, 50);
}

bool CFormCfgTblExport::Read(STableExportSettings& values)
{
    // A failed check may come after some values were already taken, so the caller's settings are
    // replaced only when the whole exchange succeeds. The copy starts from them, which carries
    // settings without a control here, such as the field list, through unchanged.
    STableExportSettings read = values;
    if (!ui::ExchangeData(*this, true, [&](ui::DataExchange& dx) { Exchange(dx, read); })) return false;
    values = read;
    return true;
}

void CFormCfgTblExport::Show(const STableExportSettings& values)
{
    // Exchange needs settings it may write to, as it also serves reading.
    STableExportSettings copy = values;
    ui::ExchangeData(*this, false, [&](ui::DataExchange& dx) { Exchange(dx, copy); });
}

void CFormCfgTblExport::ShowFields(const std::vector<FormatColumn>& exported, int selected,
                                   const std::vector<FormatColumn>& others)
{
    auto* list = Control<QListWidget>(IDC_EXPORT_FIELDS);
    FillColumns(list, exported);
    // The row becomes current as well as selected: ExportedCaret reads the current row,
    // SelectedExported the selection.
    if (selected >= 0 && selected < list->count()) {
        list->setCurrentRow(selected);
        list->item(selected)->setSelected(true);
    }
    FillColumns(Control<QListWidget>(IDC_EXPORT_OTHERS), others);
}

std::vector<int> CFormCfgTblExport::SelectedExported() const
{
    return SelectedRows(Control<QListWidget>(IDC_EXPORT_FIELDS));
}

std::vector<int> CFormCfgTblExport::SelectedOthers() const
{
    return SelectedRows(Control<QListWidget>(IDC_EXPORT_OTHERS));
}

// Gives -1 when no row is current; the order buttons check for that.
int CFormCfgTblExport::ExportedCaret() const { return Control<QListWidget>(IDC_EXPORT_FIELDS)->currentRow(); }

std::optional<std::string> CFormCfgTblExport::ChooseTextFile(const std::string& current)
{
    ui::FileDialogRequest request;
    request.save = true;
    request.defaultExt = "txt";
    request.initialPath = current;
    request.filter = "Text files with delimiters (*.txt)|*.txt|";
    return files_.Choose(request, this);
}

std::optional<std::string> CFormCfgTblExport::ChooseWorkbook(const std::string& current)
{
    ui::FileDialogRequest request;
    request.save = true;
    request.defaultExt = "xlsx";
    request.initialPath = current;
    request.filter = "MS Excel files (*.xlsx)|*.xlsx|";
    return files_.Choose(request, this);
}

}  // namespace kestra::settings
