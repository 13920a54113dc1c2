/*
 * Builds the two editors of an alert rule: one composes a condition from terms, joiners and
 * brackets, the other sets a single comparison. Both work on their own copy of the rule through a
 * base that has the table box, the sound controls and the row choice. On opening, FillTables
 * decides whether the dialog takes over a preselected table (OnTableChange) or shows the rule as
 * it stands (ShowRule). OnOK writes the controls into the copy and ends the dialog, while refused
 * input leaves it open. Switching to the other editor ends with IDCANCEL and switchRequested_ set.
 */
#include "terminal/alerts/AlertRuleDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/Services.h"
#include "terminal/alerts/AlertDialogParts.h"
#include "terminal/alerts/AlertRowChoiceDlg.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::alerts {
namespace {

// The minutes the repeat's spin steps through.
constexpr int kRepeatSpinMin = 0;
constexpr int kRepeatSpinMax = 60;

using kestra::ui::Q;
using kestra::ui::QUtf8;
using kestra::ui::S;

// An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted for the
// loop and put back after it.
void UncheckAll(QButtonGroup& group)
{
    group.setExclusive(false);
    for (QAbstractButton* b : group.buttons())
        b->setChecked(false);
    group.setExclusive(true);
}

// The kind of a column of the table; -1 when there is none.
int ColumnKind(const CTableProcess& table, int column)
{
    const CTRowSet* rows = table.GetRowSet();
    if (!rows) return -1;
    std::lock_guard lock(table.GetRowsLock());
    const CTHeader& header = rows->GetHeader();
    return column >= 0 && column < header.GetColumnCount() ? header.GetColumn(column)->GetKind() : -1;
}

}  // namespace

// ---------------------------------------------------------------- shared

std::string RuleRowsText(const SpectatorRule& rule, AlertDialogServices& services)
{
    // A named local, so that the reading is held until the text is built; a temporary would end
    // with its own statement.
    const tables::ReferenceReading reading = services.HoldReferenceSets();
    return SpectatorRuleDataText(rule, services, services.TextContext());
}

// The controls are made as children of the dialog but not yet placed: the derived constructor puts
// table_ in its own grid and calls MakeSoundControls for the rest. The repeat's check box and edit
// have different numbers in the two dialogs, so these come as arguments. rule_ is a copy, so a
// cancelled dialog leaves the caller's rule untouched.
AlertRuleDlgBase::AlertRuleDlgBase(int dialogId, const SpectatorRule& rule, AlertDialogServices& services,
                                   int repeatCheckId, int repeatEditId, QWidget* parent)
    : ui::Dialog(dialogId, parent), rule_(rule), services_(services)
{
    table_ = Make<QComboBox>(this, IDC_ALERT_TABLE);
    playSound_ = Make<QCheckBox>(this, IDC_ALERT_PLAY_SOUND, "Проигрывать звук");
    soundFile_ = Make<QLineEdit>(this, IDC_ALERT_SOUND_FILE);
    browse_ = Make<QPushButton>(this, IDC_ALERT_SOUND_BROWSE, "...");
    repeat_ = Make<QCheckBox>(this, repeatCheckId, "Проигрывать звук каждые");
    repeatMinutes_ = Make<QLineEdit>(this, repeatEditId);
    repeatMinutes_->setValidator(new QIntValidator(0, 9999, repeatMinutes_));
    repeatSpin_ = Make<QSpinBox>(this, IDC_ALERT_REPEAT_SPIN);
    repeatSpin_->setRange(kRepeatSpinMin, kRepeatSpinMax);
    // The spin is the edit's up-down control: one value, 1 minute to start with.
    repeatSpin_->setValue(1);
    repeatMinutes_->setText("1");

    // clicked comes from the user, not from setChecked, so code that checks the box itself must
    // call UpdateSoundEnabling afterwards, as ShowSound does.
    connect(playSound_, &QCheckBox::clicked, this, [this] { UpdateSoundEnabling(); });
    // The edit follows the spin here, and the spin follows the edit below. setText does not raise
    // textEdited, so this direction does not echo back.
    connect(repeatSpin_, &QSpinBox::valueChanged, this,
            [this](int value) { repeatMinutes_->setText(QString::number(value)); });
    // The spin steps from the minutes typed, where its range holds them.
    connect(repeatMinutes_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool number = false;
        const int value = text.toInt(&number);
        if (!number || value < kRepeatSpinMin || value > kRepeatSpinMax) return;
        // Without the blocker, the spin's valueChanged would write its number back over the text
        // being typed, turning "05" into "5" under the cursor.
        const QSignalBlocker quiet(repeatSpin_);
        ShowWhole(repeatSpin_, value, kRepeatSpinMin, kRepeatSpinMax);
    });
    connect(browse_, &QPushButton::clicked, this, [this] {
        ui::FileDialogRequest request;
        request.defaultExt = "mp3";
        request.filter = W("MP3 файлы (*.mp3)|*.mp3|WAV файлы (*.wav)|*.wav|Все файлы|*.*|");
        if (auto path = services_.Files().Choose(request, this)) soundFile_->setText(Q(*path));
    });
}

QWidget* AlertRuleDlgBase::MakeSoundControls()
{
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(playSound_, 0, 0, 1, 3);
    grid->addWidget(soundFile_, 1, 0, 1, 2);
    grid->addWidget(browse_, 1, 2);
    grid->addWidget(repeat_, 2, 0);
    grid->addWidget(repeatMinutes_, 2, 1);
    grid->addWidget(repeatSpin_, 2, 2);
    grid->addWidget(new QLabel(QUtf8("мин."), box), 2, 3);
    return box;
}

void AlertRuleDlgBase::ShowSound()
{
    playSound_->setChecked(rule_.sound);
    soundFile_->setText(Q(rule_.soundFile));
    // A rule that does not repeat stores 0: its check box is off and the edit offers 1, which
    // ReadSound ignores while the box stays off.
    repeat_->setChecked(rule_.repeatMinutes > 0);
    // The rule's minutes whole, in the edit and in its spin, never held to
    // the spin's 0 to 60: what the rule repeats by is what OK keeps.
    const int minutes = rule_.repeatMinutes > 0 ? rule_.repeatMinutes : 1;
    repeatMinutes_->setText(QString::number(minutes));
    const QSignalBlocker quiet(repeatSpin_);
    ShowWhole(repeatSpin_, minutes);
    UpdateSoundEnabling();
}

void AlertRuleDlgBase::UpdateSoundEnabling()
{
    const bool on = playSound_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{soundFile_, browse_, repeat_, repeatMinutes_, repeatSpin_})
        w->setEnabled(on);
}

void AlertRuleDlgBase::ReadSound()
{
    rule_.sound = playSound_->isChecked();
    rule_.soundFile = S(soundFile_->text());
    // The minutes come from the edit, not the spin, so 90 typed is kept as 90 though the spin
    // steps to 60. An unchecked repeat stores 0, and so does a checked one with 0 minutes, which
    // ShowSound then shows unchecked.
    rule_.repeatMinutes = repeat_->isChecked() ? std::max(0, kestra::AtoI(S(repeatMinutes_->text()))) : 0;
}

// Returns true only for a new rule (id below 0) with at least one table to choose, which tells
// OnInitDialog to take the preselected table over through OnTableChange. A stored rule gets its
// own table selected and the box locked, since its condition and row keys belong to that table; if
// the table is not among the choices, findData gives -1 and nothing is selected.
bool AlertRuleDlgBase::FillTables()
{
    table_->clear();
    for (const TableChoice& choice : SpectatorTableChoices(services_.OpenTables(), services_.TextContext().role))
        table_->addItem(Q(choice.caption), QString::fromStdString(choice.name));
    if (rule_.id < 0) {
        table_->setCurrentIndex(table_->count() - 1);
        return table_->count() > 0;
    }
    table_->setCurrentIndex(table_->findData(QString::fromStdString(rule_.table)));
    table_->setEnabled(false);
    return false;
}

// Looks the table up by name on each call instead of keeping it, and gives null when nothing is
// selected, so callers must check. The shared pointer keeps the table alive while the caller works
// on it.
std::shared_ptr<CTableProcess> AlertRuleDlgBase::ChosenTable() const
{
    if (table_->currentIndex() < 0) return nullptr;
    return services_.FindTable(table_->currentData().toString().toStdString());
}

void AlertRuleDlgBase::FillValues(QComboBox& box, int column)
{
    box.clear();
    std::shared_ptr<CTableProcess> table = ChosenTable();
    if (!table) return;
    const ValueChoices choices = SpectatorValueList(*table, column);
    // An enumeration takes only its own texts: the box offers no typing.
    ui::SetValueTyping(&box, !choices.enumerationOnly);
    for (const std::string& value : choices.values)
        box.addItem(Q(value));
    // A box without typing starts at its first text if it has one; any other starts with nothing
    // selected and an empty edit line.
    box.setCurrentIndex(choices.enumerationOnly && !choices.values.empty() ? 0 : -1);
    if (box.isEditable()) box.setEditText(QString());
}

bool AlertRuleDlgBase::ChooseRows()
{
    std::shared_ptr<CTableProcess> table = ChosenTable();
    if (!table) return false;
    // An optional lets the dialog be built inside the block that holds the reference sets and run
    // after it, so they are not held while the user chooses rows.
    std::optional<AlertRowChoiceDlg> dlg;
    {
        // The rows' titles, read once as the dialog opens, from one answer.
        const tables::ReferenceReading reading = services_.HoldReferenceSets();
        dlg.emplace(*table, rule_.rowKeys, services_.TextContext(), this);
    }
    if (dlg->DoModal() != ui::IDOK) return false;
    rule_.rowKeys = dlg->GetChosenKeys();
    return true;
}

void AlertRuleDlgBase::Message(const std::string& text, bool warning)
{
    services_.Boxes().Show(text, "", warning ? ui::MbIcon::Warning : ui::MbIcon::None);
}

int AlertRuleDlgBase::Ask(const std::string& text)
{
    return services_.Boxes().Show(text, "", ui::MbIcon::Warning, ui::MbButtons::YesNo);
}

// ---------------------------------------------------------------- detailed

namespace {

// One radio button: its control number, its label and the operator text that goes into a term. The
// button for "=" is made apart and has no entry in the table below, being the answer when none of
// those is checked.
struct OperatorRadio {
    int id;
    const char* text;
    const char* op;
};
// In the order the operator is read from them; "=" when none of these.
constexpr OperatorRadio kOperatorRadios[] = {
    {IDC_DETAILED_OP_LESS, "< (меньше)", "<"},
    {IDC_DETAILED_OP_GREATER, "> (больше)", ">"},
    {IDC_DETAILED_OP_NOT_EQUAL, "<> (не равно)", "<>"},
    {IDC_DETAILED_OP_LESS_EQUAL, "<= (меньше или равно)", "<="},
    {IDC_DETAILED_OP_GREATER_EQUAL, ">= (больше или равно)", ">="},
};

}  // namespace

AlertRuleDetailedDlg::AlertRuleDetailedDlg(const SpectatorRule& rule, AlertDialogServices& services, QWidget* parent)
    : AlertRuleDlgBase(IDD_ALERT_DETAILED, rule, services, IDC_DETAILED_REPEAT, IDC_DETAILED_REPEAT_MINUTES, parent)
{
    setWindowTitle(QUtf8("Параметры оповещения"));
    fields_ = Make<ui::ListView>(this, IDC_DETAILED_FIELDS);
    fields_->SetColumns({{"", 200}});
    fields_->setHeaderHidden(true);
    value_ = Make<QComboBox>(this, IDC_DETAILED_VALUE);
    ui::SetValueTyping(value_, true);
    expression_ = Make<QPlainTextEdit>(this, IDC_DETAILED_EXPRESSION);
    expression_->setReadOnly(true);
    rowsText_ = Make<QLineEdit>(this, IDC_ALERT_ROWS_TEXT);
    rowsText_->setReadOnly(true);
    enabled_ = Make<QCheckBox>(this, IDC_DETAILED_ENABLED, "Оповещение активно");

    auto* operators = new QButtonGroup(this);
    auto* opBox = new QGroupBox(QUtf8("Условие"), this);
    auto* opLayout = new QVBoxLayout(opBox);
    auto* equal = Make<QRadioButton>(opBox, IDC_DETAILED_OP_EQUAL, "= (равно)");
    // In one group with the operators of the loop below, so checking one of them unchecks "=" and
    // the reverse, which ChosenOperator relies on.
    operators->addButton(equal);
    opLayout->addWidget(equal);
    for (const OperatorRadio& r : kOperatorRadios) {
        auto* radio = Make<QRadioButton>(opBox, r.id, r.text);
        operators->addButton(radio);
        opLayout->addWidget(radio);
    }

    auto* rowModes = new QButtonGroup(this);
    auto* rowBox = new QGroupBox(QUtf8("Строки"), this);
    auto* rowLayout = new QGridLayout(rowBox);
    auto* all = Make<QRadioButton>(rowBox, IDC_DETAILED_ALL_ROWS, "Все строки");
    auto* fresh = Make<QRadioButton>(rowBox, IDC_DETAILED_NEW_ROWS, "Новые строки");
    auto* given = Make<QRadioButton>(rowBox, IDC_DETAILED_GIVEN_ROWS, "Заданные строки");
    auto* choose = Make<QPushButton>(rowBox, IDC_ALERT_CHOOSE_ROWS, "Выбор строк...");
    for (QRadioButton* r : {all, fresh, given})
        rowModes->addButton(r);
    rowLayout->addWidget(all, 0, 0);
    rowLayout->addWidget(fresh, 1, 0);
    rowLayout->addWidget(given, 2, 0);
    rowLayout->addWidget(choose, 2, 1);
    rowLayout->addWidget(rowsText_, 3, 0, 1, 2);

    auto* append = Make<QPushButton>(this, IDC_DETAILED_APPEND, "<< Дописать в выражение");
    auto* orButton = Make<QPushButton>(this, IDC_DETAILED_OR, "ИЛИ");
    auto* andButton = Make<QPushButton>(this, IDC_DETAILED_AND, "И");
    auto* open = Make<QPushButton>(this, IDC_DETAILED_OPEN, "Открыть скобку (");
    auto* close = Make<QPushButton>(this, IDC_DETAILED_CLOSE, "Закрыть скобку )");
    auto* clear = Make<QPushButton>(this, IDC_DETAILED_CLEAR, "Очистить");
    auto* toStandard = Make<QPushButton>(this, IDC_DETAILED_TO_STANDARD, "Стандартные параметры...");
    auto* ok = Make<QPushButton>(this, ui::IDOK, "OK");
    ok->setDefault(true);
    auto* cancel = Make<QPushButton>(this, ui::IDCANCEL, "Отмена");

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QUtf8("Таблица"), this), 0, 0);
    grid->addWidget(table_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QUtf8("Поле"), this), 1, 0);
    grid->addWidget(fields_, 2, 0, 4, 2);
    grid->addWidget(opBox, 2, 2, 4, 1);
    grid->addWidget(new QLabel(QUtf8("Значение"), this), 1, 3);
    grid->addWidget(value_, 2, 3);
    grid->addWidget(append, 3, 3);
    auto* joiners = new QHBoxLayout;
    for (QPushButton* b : {orButton, andButton, open, close, clear})
        joiners->addWidget(b);
    grid->addLayout(joiners, 6, 0, 1, 4);
    grid->addWidget(expression_, 7, 0, 1, 4);
    grid->addWidget(rowBox, 8, 0, 1, 2);
    grid->addWidget(MakeSoundControls(), 8, 2, 1, 2);
    grid->addWidget(enabled_, 9, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(toStandard);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 10, 0, 1, 4);

    connect(table_, &QComboBox::activated, this, [this](int) { OnTableChange(); });
    connect(fields_, &QTreeWidget::itemSelectionChanged, this, [this] { OnFieldChange(); });
    connect(append, &QPushButton::clicked, this, [this] { OnAppend(); });
    // Makes the handler of one builder button: take the step, show the new text, then enable the
    // buttons by what the builder now allows. The step is captured by value, as the returned
    // lambda outlives both this call and the constructor.
    auto act = [this](void (ConditionBuilder::*step)()) {
        return [this, step] {
            (condition_.*step)();
            expression_->setPlainText(Q(condition_.Text()));
            UpdateButtons();
        };
    };
    connect(orButton, &QPushButton::clicked, this, act(&ConditionBuilder::Or));
    connect(andButton, &QPushButton::clicked, this, act(&ConditionBuilder::And));
    connect(open, &QPushButton::clicked, this, act(&ConditionBuilder::Open));
    connect(close, &QPushButton::clicked, this, act(&ConditionBuilder::Close));
    // A condition cleared reads no column: the names of the one before go with it.
    connect(clear, &QPushButton::clicked, this, [this, cleared = act(&ConditionBuilder::Clear)] {
        rule_.columns.clear();
        cleared();
    });
    // The row mode handlers listen to clicked, which setChecked does not raise: ShowRowMode can
    // check a button without running them, and so without wiping the rule's keys. Picking all rows
    // drops the keys, so going back to the given rows starts with none.
    connect(all, &QRadioButton::clicked, this, [this, choose] {
        rule_.newRowsOnly = false;
        rule_.rowKeys.clear();
        rowsText_->clear();
        choose->setEnabled(false);
    });
    connect(fresh, &QRadioButton::clicked, this, [this, choose] {
        rule_.newRowsOnly = true;
        rule_.rowKeys.clear();
        rowsText_->clear();
        choose->setEnabled(false);
    });
    connect(given, &QRadioButton::clicked, this, [this, choose] {
        rule_.newRowsOnly = false;
        choose->setEnabled(true);
    });
    connect(choose, &QPushButton::clicked, this, [this] {
        // ShowRowMode reads the mode anew from the rule, so confirming an empty choice turns the
        // mode to all rows.
        if (ChooseRows()) ShowRowMode();
    });
    connect(toStandard, &QPushButton::clicked, this, [this] {
        // Asked only when there is a condition to lose. switchRequested_ then tells this end from
        // a plain cancel, as both return IDCANCEL.
        if (!condition_.Filter().empty() &&
            Ask(W("При перелючении в стандартный режим редактирования условие фильтра будет очищено.\n"
                  "Вы уверены что хотите продолжить?")) != ui::IDYES)
            return;
        switchRequested_ = true;
        EndDialog(ui::IDCANCEL);
    });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool AlertRuleDetailedDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    // The operator starts at "="; the other three are set again from the rule by ShowRule, which
    // both branches below reach.
    for (int id : {IDC_DETAILED_ENABLED, IDC_ALERT_PLAY_SOUND, IDC_DETAILED_ALL_ROWS, IDC_DETAILED_OP_EQUAL})
        Control<QAbstractButton>(id)->setChecked(true);
    // The builder must hold the stored condition before ShowRule writes its text into the
    // expression box; when a new rule takes a table, OnTableChange empties it again.
    condition_.Reset(rule_.filter, rule_.conditionText);
    if (FillTables()) {
        OnTableChange();
    } else {
        ShowRule();
    }
    UpdateButtons();
    return true;
}

// Columns are numbered and rows keyed within one table, so the filter, its text, the column names,
// the row keys and the builder are emptied together. One left behind would apply the old table's
// numbers to the new one.
void AlertRuleDetailedDlg::OnTableChange()
{
    rule_.table = table_->currentData().toString().toStdString();
    rule_.filter.clear();
    rule_.conditionText.clear();
    rule_.columns.clear();
    rule_.rowKeys.clear();
    condition_.Reset({}, {});
    ShowRule();
    UpdateButtons();
}

// Shows rule_ and the builder in the controls. When no table is found the field list stays empty,
// but the condition's text, the row mode and the sound are still shown.
void AlertRuleDetailedDlg::ShowRule()
{
    table_->setCurrentIndex(table_->findData(QString::fromStdString(rule_.table)));
    fields_->Clear();
    value_->clear();
    if (std::shared_ptr<CTableProcess> table = ChosenTable(); table && table->GetRowSet()) {
        std::vector<std::pair<std::string, int>> columns;
        {
            // The captions are copied under the rows lock and the list is filled after it, so the
            // lock is not held for sorting or widget work.
            std::lock_guard lock(table->GetRowsLock());
            const CTHeader& header = table->GetRowSet()->GetHeader();
            // A column the server no longer sends holds nothing to compare.
            for (int i = 0; i < header.GetColumnCount(); ++i)
                if (!header.GetColumn(i)->IsDeparted()) columns.emplace_back(header.GetColumn(i)->GetCaption(), i);
        }
        // Sorting parts the list position from the header index, so the index goes along as row
        // data: "Price" at 0 and "Code" at 3 are shown as Code (3), Price (0).
        std::stable_sort(columns.begin(), columns.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [caption, index] : columns)
            fields_->AddRow({caption}, index);
    }
    expression_->setPlainText(Q(condition_.Text()));
    ShowRowMode();
    enabled_->setChecked(rule_.enabled);
    ShowSound();
}

int AlertRuleDetailedDlg::ChosenField() const
{
    const std::vector<int> rows = fields_->SelectedRows();
    return rows.empty() ? -1 : static_cast<int>(fields_->RowData(rows.front()));
}

// Reads the checked state, not the enabled one, so a disabled operator left checked would still be
// used; OnFieldChange prevents that by going back to "=".
std::string AlertRuleDetailedDlg::ChosenOperator() const
{
    for (const OperatorRadio& r : kOperatorRadios)
        if (Control<QAbstractButton>(r.id)->isChecked()) return r.op;
    return "=";
}

// Fits the value box and the operators to the selected field. With no selection they stay as they
// are, and just the buttons are brought up to date.
void AlertRuleDetailedDlg::OnFieldChange()
{
    const int column = ChosenField();
    if (column >= 0) {
        FillValues(*value_, column);
        std::shared_ptr<CTableProcess> table = ChosenTable();
        const bool ordered = table && KindTakesOrderedOperators(ColumnKind(*table, column));
        // The loop both enables or disables the ordered operators and notes whether one of them is
        // checked. If ">" was checked and the new field's kind takes no ordered operators, ">" is
        // disabled and "=" is checked in its place.
        bool orderedChecked = false;
        for (const OperatorRadio& r : kOperatorRadios) {
            if (!IsOrderedOperator(r.op)) continue;
            auto* radio = Control<QAbstractButton>(r.id);
            orderedChecked = orderedChecked || radio->isChecked();
            radio->setEnabled(ordered);
        }
        if (!ordered && orderedChecked) Control<QAbstractButton>(IDC_DETAILED_OP_EQUAL)->setChecked(true);
    }
    UpdateButtons();
}

void AlertRuleDetailedDlg::OnAppend()
{
    std::shared_ptr<CTableProcess> table = ChosenTable();
    const int column = ChosenField();
    if (!table || column < 0) return;
    // Numbered as the rule's condition numbers its columns, which for a rule
    // waiting for a column are not today's header's.
    const TermResult result = BuildRuleTerm(rule_, *table, column, ChosenOperator(), S(value_->currentText()));
    // Without a term the builder stays unchanged; the user is told why when there is a message,
    // and otherwise the click has no effect.
    if (!result.term) {
        if (!result.message.empty()) Message(result.message, false);
        return;
    }
    condition_.AppendTerm(*result.term);
    expression_->setPlainText(Q(condition_.Text()));
    UpdateButtons();
}

// The mode is not stored as such but follows from two fields: newRowsOnly means new rows, whatever
// the keys; otherwise keys mean given rows, and no keys mean all rows.
void AlertRuleDetailedDlg::ShowRowMode()
{
    auto* choose = Control<QPushButton>(IDC_ALERT_CHOOSE_ROWS);
    if (rule_.newRowsOnly) {
        Control<QAbstractButton>(IDC_DETAILED_NEW_ROWS)->setChecked(true);
        rowsText_->clear();
        choose->setEnabled(false);
        rowsText_->setEnabled(false);
    } else if (!rule_.rowKeys.empty()) {
        Control<QAbstractButton>(IDC_DETAILED_GIVEN_ROWS)->setChecked(true);
        rowsText_->setText(Q(RuleRowsText(rule_, services_)));
        choose->setEnabled(true);
        rowsText_->setEnabled(true);
    } else {
        Control<QAbstractButton>(IDC_DETAILED_ALL_ROWS)->setChecked(true);
        rowsText_->clear();
        choose->setEnabled(false);
        rowsText_->setEnabled(false);
    }
}

// Must follow each change of the condition or the field selection: the builder decides which step
// may come next, and a button left enabled would offer one it does not allow. Appending a term
// also depends on a field being selected.
void AlertRuleDetailedDlg::UpdateButtons()
{
    Control(IDC_DETAILED_APPEND)->setEnabled(condition_.CanAppendTerm(ChosenField() >= 0));
    Control(IDC_DETAILED_OPEN)->setEnabled(condition_.CanOpen());
    Control(IDC_DETAILED_CLOSE)->setEnabled(condition_.CanClose());
    Control(IDC_DETAILED_AND)->setEnabled(condition_.CanJoin());
    Control(IDC_DETAILED_OR)->setEnabled(condition_.CanJoin());
}

// The condition is checked before rule_ is written, and the storing check comes after, since it
// needs the filled rule. A refusal there leaves the dialog open with rule_ already filled, and the
// next OK writes the same parts again.
void AlertRuleDetailedDlg::OnOK()
{
    if (!condition_.IsComplete()) {
        Message(W("Ошибка в условии оповещения"), true);
        return;
    }
    rule_.filter = condition_.Filter();
    rule_.conditionText = condition_.Text();
    if (rule_.filter.empty()) rule_.columns.clear();
    rule_.detailed = true;
    rule_.newRowsOnly = Control<QAbstractButton>(IDC_DETAILED_NEW_ROWS)->isChecked();
    rule_.enabled = enabled_->isChecked();
    ReadSound();
    // Row keys left under the all-rows mode would make ShowRowMode show the rule as one with given
    // rows.
    if (!Control<QAbstractButton>(IDC_DETAILED_GIVEN_ROWS)->isChecked()) rule_.rowKeys.clear();
    if (!IsStorableSpectatorRule(rule_)) {
        Message(W("Значение не может содержать символы \"*\", \"|\" и \"!\""), true);
        return;
    }
    EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- standard

AlertRuleStandardDlg::AlertRuleStandardDlg(const SpectatorRule& rule, AlertDialogServices& services, QWidget* parent)
    : AlertRuleDlgBase(IDD_ALERT_STANDARD, rule, services, IDC_STANDARD_REPEAT, IDC_STANDARD_REPEAT_MINUTES, parent)
{
    setWindowTitle(QUtf8("Настройка параметров оповещения"));
    field_ = Make<QComboBox>(this, IDC_STANDARD_FIELD);
    operator_ = Make<QComboBox>(this, IDC_STANDARD_OPERATOR);
    value_ = Make<QComboBox>(this, IDC_STANDARD_VALUE);
    ui::SetValueTyping(value_, true);
    newRow_ = Make<QRadioButton>(this, IDC_STANDARD_NEW_ROW, "Новая строка");
    chosenRows_ = Make<QRadioButton>(this, IDC_STANDARD_CHOSEN_ROWS, "Выбранные строки");
    auto* rows = new QButtonGroup(this);
    rows->addButton(newRow_);
    rows->addButton(chosenRows_);
    chooseRows_ = Make<QPushButton>(this, IDC_ALERT_CHOOSE_ROWS, "Выбрать строки");
    rowsText_ = Make<QLineEdit>(this, IDC_ALERT_ROWS_TEXT);
    rowsText_->setReadOnly(true);
    auto* toDetailed = Make<QPushButton>(this, IDC_STANDARD_TO_DETAILED, "Расширенные параметры...");
    auto* ok = Make<QPushButton>(this, ui::IDOK, "OK");
    ok->setDefault(true);
    auto* cancel = Make<QPushButton>(this, ui::IDCANCEL, "Отмена");

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QUtf8("Таблица"), this), 0, 0);
    grid->addWidget(table_, 0, 1, 1, 3);
    grid->addWidget(field_, 1, 0, 1, 2);
    grid->addWidget(operator_, 1, 2);
    grid->addWidget(value_, 1, 3);
    grid->addWidget(newRow_, 2, 0, 1, 2);
    grid->addWidget(chosenRows_, 3, 0, 1, 2);
    grid->addWidget(chooseRows_, 3, 2);
    grid->addWidget(rowsText_, 4, 0, 1, 4);
    grid->addWidget(MakeSoundControls(), 5, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(toDetailed);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 6, 0, 1, 4);

    connect(table_, &QComboBox::activated, this, [this](int) { OnTableChange(); });
    // The trader's own pick takes the place of a stored part the box did not offer.
    for (int id : {IDC_STANDARD_FIELD, IDC_STANDARD_OPERATOR, IDC_STANDARD_VALUE})
        connect(Control<QComboBox>(id), &QComboBox::activated, this, [this, id](int) { untaken_.Release(id); });
    connect(chooseRows_, &QPushButton::clicked, this, [this] {
        if (ChooseRows()) rowsText_->setText(Q(RuleRowsText(rule_, services_)));
    });
    connect(toDetailed, &QPushButton::clicked, this, [this] {
        switchRequested_ = true;
        EndDialog(ui::IDCANCEL);
    });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool AlertRuleStandardDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    if (FillTables()) {
        OnTableChange();
        // A new rule starts with its sound on. setChecked does not raise clicked, so the sound
        // controls are enabled by hand.
        playSound_->setChecked(true);
        UpdateSoundEnabling();
    } else {
        ShowRule();
    }
    return true;
}

void AlertRuleStandardDlg::OnTableChange()
{
    rule_.table = table_->currentData().toString().toStdString();
    rule_.rowKeys.clear();
    FillForTable();
}

// Resets the condition and row controls to what the chosen table offers. With a column to test,
// its field, operators and values are listed and the chosen-rows mode is preselected; without one
// these controls are disabled, and the new-row mode is taken if the table allows it. ShowRule
// calls this first and then lays the stored rule over it.
void AlertRuleStandardDlg::FillForTable()
{
    untaken_.Clear();
    field_->clear();
    operator_->clear();
    value_->clear();
    rowsText_->clear();
    condition_ = {};
    std::shared_ptr<CTableProcess> table = ChosenTable();
    if (table && table->GetRowSet()) {
        std::lock_guard lock(table->GetRowsLock());
        condition_ = StandardConditionFor(table->GetTableName(), table->GetRowSet()->GetHeader());
    }
    const bool column = condition_.column >= 0;
    if (column) {
        // The item's data is the header index, which ShowRule searches for and OnOK hands to
        // BuildRuleTerm.
        field_->addItem(Q(condition_.label), condition_.column);
        field_->setCurrentIndex(0);
        for (const std::string& op : condition_.operators)
            operator_->addItem(Q(op));
        operator_->setCurrentIndex(0);
        FillValues(*value_, condition_.column);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{field_, operator_, value_, chooseRows_, chosenRows_})
        w->setEnabled(column);
    newRow_->setEnabled(condition_.newRowsAllowed);
    // A table may offer neither mode, and then the button checked for the table before would stay.
    // The group is emptied first, so that no disabled button is left checked.
    QButtonGroup* group = newRow_->group();
    UncheckAll(*group);
    if (column) {
        chosenRows_->setChecked(true);
    } else if (condition_.newRowsAllowed) {
        newRow_->setChecked(true);
    }
}

void AlertRuleStandardDlg::ShowRule()
{
    table_->setCurrentIndex(table_->findData(QString::fromStdString(rule_.table)));
    // Must come before the rest: it clears the boxes, the rows text and untaken_, which the lines
    // below fill.
    FillForTable();
    // FillForTable prefers the chosen rows where both modes are open, so a rule for new rows sets
    // its own mode again if the table allows it.
    if (rule_.newRowsOnly && condition_.newRowsAllowed) newRow_->setChecked(true);
    if (!rule_.rowKeys.empty()) rowsText_->setText(Q(RuleRowsText(rule_, services_)));
    ShowSound();
    // The stored comparison, each part as its box offers it. A part the box
    // does not offer (a column the table's condition does not test, an
    // operator it is not tested by, a text its enumeration does not have)
    // shows none, never the box's first entry or an empty value in its
    // place, and is kept and named until the trader picks his own. Where
    // the table offers no condition, OK leaves the stored one as it is.
    const std::optional<StandardComparison> comparison = ReadStandardComparison(rule_);
    if (!comparison) return;
    if (condition_.column < 0) {
        // The column is not sent now (or the table tests none): the rule
        // waits for it, shown as it stands, by the caption it names the
        // column by, and kept as it is.
        ShowWaitingComparison(*comparison);
        return;
    }
    // The stored number means the column its name gives, wherever the
    // header has it now.
    int column = -1;
    if (std::shared_ptr<CTableProcess> table = ChosenTable(); table && table->GetRowSet()) {
        std::lock_guard lock(table->GetRowsLock());
        column = RuleColumnInHeader(rule_, table->GetRowSet()->GetHeader(), comparison->column);
    }
    // The box holds at most one field, the one the table's condition tests. If that is column 5
    // and the stored name is found at 5, the index is 0; a name found at 7, or nowhere, gives -1,
    // and the stored field goes to untaken_.
    const int field = column >= 0 ? field_->findData(column) : -1;
    field_->setCurrentIndex(field);
    untaken_.Give(IDC_STANDARD_FIELD,
                  comparison->caption.empty() ? std::to_string(comparison->column) : comparison->caption, field >= 0);
    // The whole text must match, so a stored "<" is not taken for an offered "<=".
    const int op = operator_->findText(Q(comparison->op), Qt::MatchExactly);
    operator_->setCurrentIndex(op);
    untaken_.Give(IDC_STANDARD_OPERATOR, comparison->op, op >= 0);
    const QString value = Q(comparison->value);
    // A box that takes typing can show whatever text was stored, so only a fixed list can leave
    // the value untaken.
    if (value_->isEditable()) {
        value_->setEditText(value);
    } else {
        const int at = value_->findText(value, Qt::MatchExactly);
        value_->setCurrentIndex(at);
        untaken_.Give(IDC_STANDARD_VALUE, comparison->value, at >= 0);
    }
}

// Shows the stored comparison in disabled boxes. FillForTable left them empty, so the added items
// are at index 0. The field's data is -1 and its box is disabled, and by either of these OnOK
// knows to leave the stored condition alone.
void AlertRuleStandardDlg::ShowWaitingComparison(const StandardComparison& comparison)
{
    field_->addItem(Q(comparison.caption.empty() ? std::to_string(comparison.column) : comparison.caption), -1);
    field_->setCurrentIndex(0);
    operator_->addItem(Q(comparison.op));
    operator_->setCurrentIndex(0);
    ui::SetValueTyping(value_, true);
    value_->setEditText(Q(comparison.value));
    for (QWidget* w : std::initializer_list<QWidget*>{field_, operator_, value_})
        w->setEnabled(false);
}

std::string AlertRuleStandardDlg::UntakenNamed() const
{
    std::string named;
    for (int id : untaken_.Controls()) {
        const char* caption = id == IDC_STANDARD_FIELD ? "Поле" : id == IDC_STANDARD_OPERATOR ? "Условие" : "Значение";
        if (!named.empty()) named += '\n';
        named += untaken_.Named(id, W(caption));
    }
    return named;
}

void AlertRuleStandardDlg::OnOK()
{
    // Nothing is stored while a part of the stored comparison is not taken.
    if (!untaken_.Empty()) {
        Message(UntakenNamed(), true);
        return;
    }
    rule_.detailed = false;
    ReadSound();
    std::shared_ptr<CTableProcess> table = ChosenTable();
    // Only a column the table sends: a comparison shown while it waits for
    // its column stays as it is.
    if (table && field_->isEnabled() && field_->currentIndex() >= 0 && field_->currentData().toInt() >= 0) {
        // The comparison is the whole condition: numbered afresh, by the
        // header it was chosen from.
        SpectatorRule built = rule_;
        built.filter.clear();
        built.columns.clear();
        const TermResult result = BuildRuleTerm(built, *table, field_->currentData().toInt(),
                                                S(operator_->currentText()), S(value_->currentText()));
        // The term was built on a copy, so a refusal leaves rule_ with its old filter, text and
        // columns, and the dialog stays open.
        if (!result.term) {
            if (!result.message.empty()) Message(result.message, false);
            return;
        }
        rule_.filter = result.term->filter;
        rule_.conditionText = result.term->text;
        rule_.columns = std::move(built.columns);
    }
    // Only new rows when the user chose them.
    rule_.newRowsOnly = newRow_->isEnabled() && newRow_->isChecked();
    if (rule_.newRowsOnly) rule_.rowKeys.clear();
    // The whole rule is checked, not the value alone, so this comes after the last write to rule_.
    if (!IsStorableSpectatorRule(rule_)) {
        Message(W("Значение не может содержать символы \"*\", \"|\" и \"!\""), true);
        return;
    }
    EndDialog(ui::IDOK);
}

// Gives back a factory that holds services by reference and parent as a plain pointer, so both
// must outlive it. The editor it makes copies the rule and belongs to the caller; detailed picks
// the dialog that composes conditions, otherwise the one for a single comparison is made.
AlertEditorFactory MakeAlertEditorFactory(AlertDialogServices& services, QWidget* parent)
{
    return [&services, parent](const SpectatorRule& rule, bool detailed) -> std::unique_ptr<AlertRuleEditor> {
        if (detailed) return std::make_unique<AlertRuleDetailedDlg>(rule, services, parent);
        return std::make_unique<AlertRuleStandardDlg>(rule, services, parent);
    };
}

}  // namespace kestra::alerts
