/*
 * Builds a table's row filter from terms, AND, OR and brackets, and puts it in force.
 * FilterExpression grows two texts in step: a machine one for the table, which names columns by
 * index, and a readable one for the page. The presenter takes each click, checks that the piece
 * may come next, appends it, and lets Changed refresh the page and, if asked, apply the result.
 * Apply stores and sets a filter only when the expression is complete, so a half-built one leaves
 * the previous filter in force. The page widget is the presenter's view and holds the selected
 * field, operator, value and tick.
 */
#include "terminal/settings/TableFilterPage.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/settings/ConfigTree.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/TermSyntax.h"
#include "terminal/tables/ValueKinds.h"

#include "platform/ui/QtConvert.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <mutex>
#include <set>

namespace kestra::settings {

namespace {

// Both arrays are indexed by the value of FilterOp, and the labels in the page's constructor
// follow kOpIds, so all three have to keep the same order. These texts also go into the machine
// expression.
constexpr std::string_view kOpTexts[] = {"<", "<=", "=", "<>", ">", ">="};
constexpr int kOpIds[] = {IDC_FILTER_LESS,      IDC_FILTER_LESS_EQUAL, IDC_FILTER_EQUAL,
                          IDC_FILTER_NOT_EQUAL, IDC_FILTER_GREATER,    IDC_FILTER_GREATER_EQUAL};

// String resources 123 and 122.
std::string AndText() { return W(" И "); }
std::string OrText() { return W(" ИЛИ "); }

// "12.345" gives 6 - 2 - 1 = 3, while "12" and "12." give 0. A comma is not taken as a decimal
// separator.
int DecimalsTyped(std::string_view typed)
{
    const std::size_t dot = typed.find('.');
    return dot == std::string_view::npos ? 0 : static_cast<int>(typed.size() - dot - 1);
}

}  // namespace

std::string_view FilterOpText(FilterOp op) { return kOpTexts[static_cast<int>(op)]; }

// Everything but "=" and "<>" needs values that can be put in order.
bool IsOrderingOp(FilterOp op) { return op != FilterOp::Equal && op != FilterOp::NotEqual; }

// ---- the expression

FilterExpression::FilterExpression(std::string machine, std::string readable)
    : machine_(std::move(machine)), readable_(std::move(readable)), afterTerm_(!machine_.empty())
{
}

// Column 3 captioned Price, with ">" and 10, adds 3 > 10 to the machine text, the 10 between two
// value marks, and [Price] > "10" to the readable one. The machine text takes the converted value
// and the readable one what was typed. The value must not contain the mark itself, which OnAppend
// checks.
void FilterExpression::AppendTerm(int column, std::string_view caption, FilterOp op, std::string_view value,
                                  std::string_view typed)
{
    const std::string_view opText = FilterOpText(op);
    machine_ += std::to_string(column);
    machine_ += ' ';
    machine_ += opText;
    machine_ += ' ';
    machine_ += tables::kTermValueMark;
    machine_ += value;
    machine_ += tables::kTermValueMark;
    readable_ += " [";
    readable_ += caption;
    readable_ += "] ";
    readable_ += opText;
    readable_ += " \"";
    readable_ += typed;
    readable_ += "\" ";
    afterTerm_ = true;
}

void FilterExpression::AppendAnd()
{
    machine_ += " & ";
    readable_ += AndText();
    // An operator needs something on its right, so the text no longer ends in a term.
    afterTerm_ = false;
}

void FilterExpression::AppendOr()
{
    machine_ += " | ";
    readable_ += OrText();
    afterTerm_ = false;
}

void FilterExpression::OpenBracket()
{
    // afterTerm_ stays as it is: OnOpen allows a bracket only where a term is expected, and behind
    // it one still is.
    ++open_;
    machine_ += '(';
    readable_ += '(';
}

void FilterExpression::CloseBracket()
{
    // The count must be above zero, which OnClose checks. afterTerm_ stays set, because a closed
    // bracket counts as a finished term that an operator may follow.
    --open_;
    machine_ += ')';
    readable_ += ')';
}

// Assigning a fresh expression resets both texts, the bracket count and afterTerm_ together.
void FilterExpression::Clear() { *this = FilterExpression(); }

// Turns typed text into the form in which the column's values are compared. The kind decides:
// amounts lose their spaces, prices, numbers, dates and times go through the column's FormatValue,
// and the rest is padded.
std::string FilterValue(const CTColumn& column, std::string_view typed)
{
    using namespace tables;
    std::string text(typed);
    const int kind = column.GetKind();
    if (kind == kKindAmount) {
        std::erase(text, ' ');
        return text;
    }
    // Counted from the typed text, which still has its dot: "12.50" as a price reaches FormatValue
    // as "1250" with 2 decimals.
    const int decimals = DecimalsTyped(typed);
    switch (kind) {
    case kKindPrice:
        // A price is stored as whole units of its last decimal place.
        std::erase(text, '.');
        column.FormatValue(text, true, decimals);
        return text;
    case kKindInteger:
    case kKindTwoDecimals:
    case kKindDecimal:
    case kKindDate:
    case kKindTime: column.FormatValue(text, true, decimals); return text;
    case kKindEnumeration:
        // The dictionary's text, as the cells compare.
        if (const CEnumData* data = column.GetEnumData()) return PadRight(text, data->GetMaxTextLength());
        return text;
    default:
        // The cells compare by their display text, padded to the width.
        return PadRight(text, column.GetWidth());
    }
}

// ---- presenter

TableFilterPresenter::TableFilterPresenter(CTableData& table, STableWindowSettings& kept, ITableFilterView& view)
    : table_(table), kept_(kept), view_(view)
{
}

// Fills the page from the table's header and the kept settings. Nothing here calls Apply, so
// opening the page does not set the filter again.
void TableFilterPresenter::Load()
{
    std::vector<std::pair<std::string, int>> fields;
    if (CTRowSet* rows = table_.GetRowSet()) {
        std::lock_guard lock(table_.GetRowsLock());
        const CTHeader& header = rows->GetHeader();
        // A column the server no longer sends is empty: a term on it would
        // be dropped with the filter.
        for (int i = 0; i < header.GetColumnCount(); ++i)
            if (!header.GetColumn(i)->IsDeparted()) fields.emplace_back(header.GetColumn(i)->GetCaption(), i);
    }
    // Sorted by caption without regard to case; equal captions keep their column order. The column
    // index travels with the caption, because a row's place in the list no longer tells it:
    // columns b and A become A with index 1, then b with index 0.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto& a, const auto& b) { return cp1251::CompareNoCase(a.first, b.first) < 0; });
    view_.SetFields(fields);
    // A kept expression comes back as finished text, and a non-empty one counts as ending in a
    // term. That holds because Apply stores only what Complete() accepted.
    expr_ = FilterExpression(kept_.filterExpr, kept_.filterExprScr);
    view_.SetUse(kept_.useFilter);
    view_.SelectOp(FilterOp::Equal);
    view_.ShowExpression(expr_.Readable());
    UpdateButtons();
}

// Offers values for the chosen field and limits the operators to those its kind allows. With no
// field chosen the kind stays text and the value list is empty.
void TableFilterPresenter::OnFieldSelected()
{
    const int field = view_.SelectedField();
    // A set, so a text found in many rows is offered once, and in sorted order.
    std::set<std::string> values;
    int kind = tables::kKindText;
    if (CTRowSet* rows = field >= 0 ? table_.GetRowSet() : nullptr) {
        std::lock_guard lock(table_.GetRowsLock());
        if (field < rows->GetHeader().GetColumnCount()) {
            const CTColumn& column = *rows->GetHeader().GetColumn(field);
            kind = column.GetKind();
            if (kind == tables::kKindEnumeration && column.GetEnumData()) {
                // The dictionary's texts are offered even if no row holds them at the moment.
                for (const auto& [code, text] : column.GetEnumData()->GetEntries())
                    values.insert(text);
            } else {
                for (int i = 0; i < rows->GetCount(); ++i)
                    values.insert(rows->GetRow(i)->GetDisplayText(field));
            }
        }
    }
    // A value holding the term's own quote byte could not be read back.
    std::vector<std::string> list;
    for (const std::string& v : values)
        if (v.find(tables::kTermValueMark) == std::string::npos) list.push_back(v);
    view_.SetValues(list);
    // Relies on the numeric order of the kind constants: the kinds from kKindInteger to kKindTime
    // can be ordered, the others get "=" and "<>" alone.
    const bool ordering = kind >= tables::kKindInteger && kind <= tables::kKindTime;
    view_.EnableOrderingOps(ordering);
    // A disabled radio button would stay checked and Op() would still return it, so the choice
    // falls back to "=".
    if (!ordering && IsOrderingOp(view_.Op())) view_.SelectOp(FilterOp::Equal);
    UpdateButtons();
}

// Does nothing without a field, where an operator has to come next, or when the value holds the
// mark that would end it early in the machine text.
void TableFilterPresenter::OnAppend()
{
    const int field = view_.SelectedField();
    if (field < 0 || !expr_.ExpectsTerm()) return;
    const std::string typed = view_.TypedValue();
    if (typed.find(tables::kTermValueMark) != std::string::npos) return;
    // Caption and value are copied out under the rows lock. The lock is released at the end of the
    // block, before Changed calls the view and the table.
    std::string caption, value;
    {
        CTRowSet* rows = table_.GetRowSet();
        if (!rows) return;
        std::lock_guard lock(table_.GetRowsLock());
        // The header is checked again, as the index comes from a list filled earlier.
        if (field >= rows->GetHeader().GetColumnCount()) return;
        const CTColumn& column = *rows->GetHeader().GetColumn(field);
        caption = column.GetCaption();
        value = FilterValue(column, typed);
    }
    expr_.AppendTerm(field, caption, view_.Op(), value, typed);
    Changed(view_.Use());
}

void TableFilterPresenter::OnAnd()
{
    if (expr_.ExpectsTerm()) return;
    expr_.AppendAnd();
    Changed(view_.Use());
}

void TableFilterPresenter::OnOr()
{
    if (expr_.ExpectsTerm()) return;
    expr_.AppendOr();
    Changed(view_.Use());
}

void TableFilterPresenter::OnOpen()
{
    if (!expr_.ExpectsTerm()) return;
    expr_.OpenBracket();
    Changed(view_.Use());
}

// Needs a finished term and an open bracket, so "()" can't arise, and after one "(" a second ")"
// is refused.
void TableFilterPresenter::OnClose()
{
    if (expr_.ExpectsTerm() || expr_.OpenBrackets() <= 0) return;
    expr_.CloseBracket();
    Changed(view_.Use());
}

void TableFilterPresenter::OnClear()
{
    expr_.Clear();
    // The other edits apply only while the filter is in use; clearing asks for it regardless, so
    // that the kept texts can be emptied too.
    Changed(true);
}

// Applies on unticking as well, which is how the filter is taken off the table.
void TableFilterPresenter::OnUse()
{
    UpdateButtons();
    Apply();
}

void TableFilterPresenter::Changed(bool apply)
{
    view_.ShowExpression(expr_.Readable());
    UpdateButtons();
    if (apply) Apply();
}

// Repeats the conditions of the click handlers, so a change to one has to be made in the other.
// After "(" and a term, closing and the operators are enabled, while append and open are not.
void TableFilterPresenter::UpdateButtons()
{
    const bool term = expr_.ExpectsTerm();
    view_.EnableButtons(term && view_.SelectedField() >= 0, term, !term && expr_.OpenBrackets() > 0, !term);
}

void TableFilterPresenter::Apply()
{
    // Until the expression is complete neither the kept settings nor the table changes, not even
    // the tick.
    if (!expr_.Complete()) return;
    kept_.useFilter = view_.Use();
    kept_.filterExprScr = expr_.Readable();
    kept_.filterExpr = expr_.Machine();
    // With the tick off the table gets an empty filter, but both texts stay in kept_, so ticking
    // again later brings the expression back.
    table_.SetFilter(kept_.useFilter ? expr_.Machine() : std::string());
}

// ---- page widget

namespace {

using kestra::ui::Q;

// The id is what Control() later finds the button by.
QPushButton* Button(QWidget* parent, int id, const char* utf8)
{
    auto* b = new QPushButton(QString::fromUtf8(utf8), parent);
    ui::SetControlId(b, id);
    return b;
}

}  // namespace

CFormCfgTblFilter::CFormCfgTblFilter(CTableData& table, STableWindowSettings& kept, QWidget* parent)
    : SettingsPage(page::kTableFilter, parent), presenter_(table, kept, *this)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("&Доступные поля:"), this), 0, 0);
    auto* fields = new QListWidget(this);
    ui::SetControlId(fields, IDC_FILTER_FIELDS);
    ui::KeepNoRowOnFocus(*fields);
    layout->addWidget(fields, 1, 0, 4, 1);

    auto* ops = new QGroupBox(this);
    auto* ol = new QVBoxLayout(ops);
    const char* opTexts[] = {"< (меньше)", "<= (меньше или равно)", "= (равно)", "<> (не равно)",
                             "> (больше)", ">= (больше или равно)"};
    // Walks the labels and kOpIds together, so label i must describe operator i.
    for (int i = 0; i < 6; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(opTexts[i]), ops);
        ui::SetControlId(radio, kOpIds[i]);
        ol->addWidget(radio);
    }
    layout->addWidget(ops, 1, 1);

    layout->addWidget(new QLabel(QString::fromUtf8("&Значение:"), this), 2, 1);
    auto* value = new QComboBox(this);
    ui::SetValueTyping(value, true);
    ui::SetControlId(value, IDC_FILTER_VALUE);
    layout->addWidget(value, 3, 1);

    auto* buttons = new QGridLayout;
    QPushButton* append = Button(this, IDC_FILTER_APPEND, "<< Дописать в выра&жение");
    QPushButton* andButton = Button(this, IDC_FILTER_AND, "&И");
    QPushButton* orButton = Button(this, IDC_FILTER_OR, "И&ЛИ");
    QPushButton* open = Button(this, IDC_FILTER_OPEN, "О&ткрыть скобку (");
    QPushButton* close = Button(this, IDC_FILTER_CLOSE, "Зак&рыть скобку )");
    QPushButton* clear = Button(this, IDC_FILTER_CLEAR, "О&чистить");
    buttons->addWidget(append, 0, 0, 1, 2);
    buttons->addWidget(andButton, 1, 0);
    buttons->addWidget(orButton, 1, 1);
    buttons->addWidget(open, 2, 0);
    buttons->addWidget(close, 2, 1);
    buttons->addWidget(clear, 3, 0);
    layout->addLayout(buttons, 4, 1);

    auto* use = new QCheckBox(QString::fromUtf8("&Использовать"), this);
    ui::SetControlId(use, IDC_FILTER_USE);
    layout->addWidget(use, 5, 0);
    auto* text = new QLabel(this);
    text->setWordWrap(true);
    text->setFrameShape(QFrame::StyledPanel);
    ui::SetControlId(text, IDC_FILTER_TEXT);
    layout->addWidget(text, 6, 0, 1, 2);

    connect(fields, &QListWidget::currentRowChanged, this, [this] {
        // OnFieldSelected may read every row of the table, hence the wait cursor. Qt stacks
        // override cursors, so each set needs its restore.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        presenter_.OnFieldSelected();
        QApplication::restoreOverrideCursor();
    });
    connect(append, &QPushButton::clicked, this, [this] { presenter_.OnAppend(); });
    connect(andButton, &QPushButton::clicked, this, [this] { presenter_.OnAnd(); });
    connect(orButton, &QPushButton::clicked, this, [this] { presenter_.OnOr(); });
    connect(open, &QPushButton::clicked, this, [this] { presenter_.OnOpen(); });
    connect(close, &QPushButton::clicked, this, [this] { presenter_.OnClose(); });
    connect(clear, &QPushButton::clicked, this, [this] { presenter_.OnClear(); });
    // "clicked" comes from the user alone; SetUse goes through setChecked, which does not emit it,
    // so Load applies nothing.
    connect(use, &QCheckBox::clicked, this, [this] { presenter_.OnUse(); });
}

void CFormCfgTblFilter::SetFields(const std::vector<std::pair<std::string, int>>& fields)
{
    auto* list = Control<QListWidget>(IDC_FILTER_FIELDS);
    // Clearing and filling could change the current row and run OnFieldSelected on a half-filled
    // list. Load refreshes the buttons itself afterwards.
    QSignalBlocker block(list);
    list->clear();
    for (const auto& [caption, index] : fields) {
        auto* item = new QListWidgetItem(Q(caption), list);
        item->setData(Qt::UserRole, index);
    }
}

// Returns the column index stored with the item, not its row in the sorted list; -1 when no item
// is current.
int CFormCfgTblFilter::SelectedField() const
{
    const QListWidgetItem* item = Control<QListWidget>(IDC_FILTER_FIELDS)->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

FilterOp CFormCfgTblFilter::Op() const
{
    // The first checked of "<", ">", "<>", "<=", ">=", otherwise "=".
    for (FilterOp op :
         {FilterOp::Less, FilterOp::Greater, FilterOp::NotEqual, FilterOp::LessEqual, FilterOp::GreaterEqual})
        if (Control<QRadioButton>(kOpIds[static_cast<int>(op)])->isChecked()) return op;
    return FilterOp::Equal;
}

void CFormCfgTblFilter::SelectOp(FilterOp op) { Control<QRadioButton>(kOpIds[static_cast<int>(op)])->setChecked(true); }

// "=" and "<>" are left out because they suit every kind and stay enabled.
void CFormCfgTblFilter::EnableOrderingOps(bool enabled)
{
    for (FilterOp op : {FilterOp::Less, FilterOp::LessEqual, FilterOp::Greater, FilterOp::GreaterEqual})
        Control(kOpIds[static_cast<int>(op)])->setEnabled(enabled);
}

void CFormCfgTblFilter::SetValues(const std::vector<std::string>& values)
{
    auto* combo = Control<QComboBox>(IDC_FILTER_VALUE);
    // Clearing and refilling the combo box changes its edit text, so what the user typed is saved
    // here and put back at the end.
    const QString typed = combo->currentText();
    combo->clear();
    for (const std::string& v : values)
        combo->addItem(Q(v));
    combo->setEditText(typed);
}

std::string CFormCfgTblFilter::TypedValue() const
{
    // The tables work with CP1251 text, one byte a character, so a length in bytes is also a
    // length in characters when the value is padded.
    return cp1251::FromUtf8(Control<QComboBox>(IDC_FILTER_VALUE)->currentText().toStdString());
}

bool CFormCfgTblFilter::Use() const { return Control<QCheckBox>(IDC_FILTER_USE)->isChecked(); }

void CFormCfgTblFilter::SetUse(bool use) { Control<QCheckBox>(IDC_FILTER_USE)->setChecked(use); }

void CFormCfgTblFilter::ShowExpression(const std::string& readable)
{
    Control<QLabel>(IDC_FILTER_TEXT)->setText(Q(readable));
}

void CFormCfgTblFilter::EnableButtons(bool append, bool open, bool close, bool andOr)
{
    Control(IDC_FILTER_APPEND)->setEnabled(append);
    Control(IDC_FILTER_OPEN)->setEnabled(open);
    Control(IDC_FILTER_CLOSE)->setEnabled(close);
    Control(IDC_FILTER_AND)->setEnabled(andOr);
    Control(IDC_FILTER_OR)->setEnabled(andOr);
}

}  // namespace kestra::settings
