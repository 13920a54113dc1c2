/*
 * Builds two small Qt dialogs and turns what is entered into table terms. The search reads its
 * line edit at each press, asks FindNextCell for the next match, then moves the grid's focus
 * there, so the next press goes on from the cell just found. The interval dialog keeps its answer
 * in days_, which only accept() rewrites once the dialog is built; leaving it another way keeps
 * the number it opened with. Both look their inputs up again by numeric id, so the id set in a
 * constructor must be the one read later.
 */
#include "terminal/tablewindows/TableDialogs.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/QtServices.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/tablewindows/TableWindowRules.h"

namespace kestra::tablewindows {
namespace {

using kestra::ui::QUtf8;

}  // namespace

DlgGridSearch::DlgGridSearch(ui::GridView& grid, const std::string& title, QWidget* parent)
    : ui::Dialog(kDialogId, parent), grid_(&grid)
{
    setWindowTitle(QUtf8("Поиск - ") + ui::FromCp1251(title));
    auto* layout = new QGridLayout(this);
    auto* edit = new QLineEdit(this);
    ui::SetControlId(edit, kTextId);
    auto* find = new QPushButton(QUtf8("Найти далее"), this);
    ui::SetControlId(find, kFindNextId);
    find->setDefault(true);
    auto* cancel = new QPushButton(QUtf8("Отмена"), this);
    ui::SetControlId(cancel, kCancelId);
    layout->addWidget(new QLabel(QUtf8("Поиск:"), this), 0, 0);
    layout->addWidget(edit, 0, 1);
    layout->addWidget(find, 0, 2);
    layout->addWidget(cancel, 1, 2);
    connect(find, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The text is converted to Windows-1251 because FindNextCell compares it in that encoding. An
// empty text is contained in every cell, so it simply steps to the next one.
bool DlgGridSearch::FindNext()
{
    ui::GridModel* model = grid_ ? grid_->GetGridModel() : nullptr;
    if (!model) return false;
    const std::string text = cp1251::FromUtf8(Control<QLineEdit>(kTextId)->text().toStdString());
    // Grid row 0 is the header; grid row r the model's row r - 1.
    const QModelIndex current = grid_->currentIndex();
    // Model row 4 is passed as grid row 5, and the search then starts one column to the right of
    // the focus.
    const GridCell focus = current.isValid() ? GridCell{current.row() + 1, current.column()} : GridCell{};
    // The texts and the key of the row they are found in, in one look at
    // the table: a merge between the two would put another row on the line.
    std::optional<GridCell> found;
    std::string key;
    model->InOneLook([&](const ui::GridModel::Look& look) {
        found = FindNextCell(model->rowCount() + 1, model->columnCount(), focus, text, [&](int row, int column) {
            return row == 0 ? model->Header(column) : look.Text(row - 1, column);
        });
        if (found && found->row > 0) key = look.Key(found->row - 1);
    });
    if (!found) {
        // The local box service stands in only when there is no application object to supply one.
        ui::QtMessageBoxService own;
        shell::CBrokerApp* app = shell::CBrokerApp::Get();
        ui::MessageBoxService& boxes = app ? app->Boxes() : own;
        boxes.Show(W("Строка не найдена в таблице"), W("Совпадений не найдено"), ui::MbIcon::Information);
        return false;
    }
    // The focus goes to that row by its key, wherever the table has it by
    // now; a table without keys keeps its rows on their lines.
    if (!grid_->SetCurrentKeyOrLine(key, found->row - 1, found->column)) return false;
    grid_->scrollTo(grid_->currentIndex(), QAbstractItemView::PositionAtTop);
    return true;
}

DlgSetupHistoryTableInterval::DlgSetupHistoryTableInterval(int days, QWidget* parent)
    : ui::Dialog(kDialogId, parent), days_(InitialHistoryDays(days))
{
    setWindowTitle(QUtf8("Интервал данных для таблицы"));
    auto* layout = new QGridLayout(this);
    auto* daysRadio = new QRadioButton(QUtf8("Количество дней"), this);
    ui::SetControlId(daysRadio, kDaysRadioId);
    auto* dateRadio = new QRadioButton(QUtf8("С даты"), this);
    ui::SetControlId(dateRadio, kDateRadioId);
    auto* edit = new QLineEdit(QString::number(days_), this);
    ui::SetControlId(edit, kDaysId);
    // The cast comes before the multiplication, so a large day count is multiplied in 64 bits and
    // cannot overflow an int. 30 days put the date 2,592,000 seconds back.
    auto* date = new QDateTimeEdit(QDateTime::currentDateTime().addSecs(-static_cast<qint64>(days_) * 86400), this);
    date->setCalendarPopup(true);
    ui::SetControlId(date, kDateId);
    auto* ok = new QPushButton("OK", this);
    ui::SetControlId(ok, kOkId);
    ok->setDefault(true);
    layout->addWidget(daysRadio, 0, 0);
    layout->addWidget(edit, 0, 1);
    layout->addWidget(dateRadio, 1, 0);
    layout->addWidget(date, 1, 1);
    layout->addWidget(ok, 2, 1);
    // Checked before the handler below is connected, so toggled does not reach it this first time
    // and the date field has to be disabled by hand.
    daysRadio->setChecked(true);
    date->setEnabled(false);
    connect(daysRadio, &QRadioButton::toggled, this, [edit, date](bool on) {
        edit->setEnabled(on);
        date->setEnabled(!on);
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// OK is connected to QDialog::accept, which is virtual, so the press arrives here and days_ is
// settled before the dialog closes.
void DlgSetupHistoryTableInterval::accept()
{
    // The typed number is stored as it is: the replacement of zero or less by 5 applies only to
    // the number the dialog opens with.
    if (Control<QRadioButton>(kDaysRadioId)->isChecked())
        days_ = AtoI(cp1251::FromUtf8(Control<QLineEdit>(kDaysId)->text().toStdString()));
    else
        days_ = HistoryDaysSince(QDateTime::currentSecsSinceEpoch(),
                                 Control<QDateTimeEdit>(kDateId)->dateTime().toSecsSinceEpoch());
    ui::Dialog::accept();
}

}  // namespace kestra::tablewindows
