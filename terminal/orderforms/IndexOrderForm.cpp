/*
 * Puts the index order form on screen and passes what the trader does there to
 * IndexOrderPresenter, which decides what follows. The constructor lays out the controls, makes
 * the presenter and ties the spin box, the basket grid and a timer to it; OnInitialUpdate then
 * starts it. The presenter answers through the IIndexFormControls methods, which fill the grid,
 * move the spin box or open a box. Filling and moving raise the same Qt signals as the trader's
 * own edits, so m_filling and m_movingSpin mark the form's own changes and the handlers leave
 * those alone.
 */
#include "terminal/orderforms/IndexOrderForm.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/Services.h"
#include "platform/ui/WinIds.h"
#include "terminal/orderforms/NumberRules.h"

namespace kestra::orderforms {

namespace x = ids::idx;

namespace {

using kestra::ui::Q;
using kestra::ui::S;

using ui::ShowBox;
}  // namespace

IndexOrderForm::IndexOrderForm(IOrderFormHost& host, IIndexOrderSettings& settings, ui::FileDialogService& files)
    : OrderFormWidget(kIndexOrderFormId, host), m_files(files)
{
    // `++row` in a call opens a new line of the layout; a plain `row` puts the control beside the
    // one before it, in the second column.
    int row = 0;
    AddCombo(ids::kAction, row, 0);
    AddCombo(ids::kKind, row, 1);
    AddClientRows(row);
    AddRadio(ids::kBuy, "&Купить", ++row, 0);
    AddRadio(ids::kSell, "&Продать", row, 1);
    AddRadio(ids::kLimit, "&Лимитированная", ++row, 0);
    AddRadio(ids::kMarket, "&Рыночная", row, 1);
    AddLabel(1802, "Сумма", ++row, 0);
    AddEdit(x::kAmount, 20, row, 1);
    AddCheck(x::kAllMoney, "Использовать все денежные средства", ++row, 1);
    AddLabel(1803, "Коррекция цены, %", ++row, 0);
    AddEdit(x::kCorrection, 10, row, 1);
    m_spin = new QSpinBox;
    m_spin->setRange(0, 1000);
    AddControl(x::kCorrectionSpin, m_spin, ++row, 1);
    AddLabel(1804, "Инструмент", ++row, 0);
    AddCombo(ids::kSecurity, row, 1);
    AddButton(x::kAdd, "+ добавить", ++row, 1);
    AddButton(x::kFillFromPositions, "заполнить из позиций", ++row, 0);
    AddButton(x::kImport, "импорт (dbf)...", row, 1);
    AddCheck(x::kAutoRefresh, "Авто-обновление", ++row, 0);
    AddCheck(x::kAutoCorrect, "Авто-коррекция:", ++row, 0);
    AddCombo(x::kCorrectionMode, row, 1);
    m_grid = new QTableWidget(0, idx::kColumnCount);
    QStringList headers;
    for (const std::string& h : idx::ColumnHeaders())
        headers << Q(h);
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->verticalHeader()->hide();
    m_grid->installEventFilter(this);
    // Tab into the basket picks no constituent: a key typed then edits no
    // row the trader did not choose.
    ui::KeepNoRowOnFocus(*m_grid);
    // The basket runs under both columns: a column of the form as wide as
    // the basket would push the form beyond its window.
    AddControl(x::kGrid, m_grid, ++row, 0, 2);
    AddSendButtons(row);
    AcceptDigits(Control<QLineEdit>(x::kAmount));
    AcceptNumber(Control<QLineEdit>(x::kCorrection), 4, false);

    auto presenter = std::make_unique<IndexOrderPresenter>(*this, m_host, *this, settings);
    // The plain pointer is taken before the move: afterwards the base class holds the presenter
    // and `presenter` is empty.
    m_index = presenter.get();
    SetPresenter(std::move(presenter));
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_movingSpin) return;
        // The presenter hears of the step, not of the value: from 15 to 18 it gets 3, from 18 to
        // 17 it gets -1. m_spinAt moves on before the call, since the presenter may set the box
        // itself through SetSpinPosition.
        const int delta = value - m_spinAt;
        m_spinAt = value;
        m_index->OnSpinStep(delta);
    });
    // Grid rows 1.. are the table's rows 0..: the header is the grid's row 0.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // ShowBasket's own writes raise itemChanged too; without this test they would come back to
        // the presenter as finished edits.
        if (m_filling) return;
        CellAt(item->row() + 1, item->column()).EndEdit(m_index, S(item->text()));
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int c) { CellAt(r + 1, c).DoubleClicked(m_index); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int c) { CellAt(0, c).DoubleClicked(m_index); });
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { m_index->OnTimer(); });
}

// The timer is a child object, deleted only by a base class's destructor, so it is stopped first:
// no tick may reach m_index during the teardown.
IndexOrderForm::~IndexOrderForm() { m_timer->stop(); }

void IndexOrderForm::OnInitialUpdate() { m_index->Start(); }

// A cell is made the first time its position is asked for and then kept in m_cells. The reference
// stays good when more cells are added, since a std::map does not move its elements.
const CGridCellIdx& IndexOrderForm::CellAt(int row, int column)
{
    CGridCellIdx& cell = m_cells[{row, column}];
    cell.SetCoords(row, column);
    return cell;
}

void IndexOrderForm::ShowBasket(const idx::IndexBasket& basket)
{
    m_filling = true;
    const int n = basket.Size();
    // One row more than the basket has: with 3 constituents, rows 0 to 2 are theirs and row 3
    // holds the totals.
    m_grid->setRowCount(n + 1);
    auto put = [this](int r, int c, const std::string& text, bool editable, bool totals) {
        // An item is made only for a cell that has none yet; later fillings rewrite it in place.
        QTableWidgetItem* item = m_grid->item(r, c);
        if (!item) {
            item = new QTableWidgetItem;
            m_grid->setItem(r, c, item);
        }
        const QString shown = Q(text);
        if (item->text() != shown) item->setText(shown);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editable) flags |= Qt::ItemIsEditable;
        item->setFlags(flags);
        item->setTextAlignment(c == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
        item->setBackground(totals ? QApplication::palette().button() : QBrush());
    };
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < idx::kColumnCount; ++c)
            put(r, c, basket.rows[static_cast<std::size_t>(r)].cells[static_cast<std::size_t>(c)],
                c == idx::kIssueVolume || c == idx::kCorrection, false);
    for (int c = 0; c < idx::kColumnCount; ++c)
        put(n, c, basket.totals[static_cast<std::size_t>(c)], false, true);
    m_filling = false;
}

// Takes the table's numbering, from 0. A negative row clears the selection and leaves the focus
// where it is.
void IndexOrderForm::FocusRow(int row)
{
    m_grid->clearSelection();
    if (row < 0) return;
    m_grid->setCurrentCell(row, 0);
    m_grid->setFocus();
}

void IndexOrderForm::SetSpinPosition(int tenths)
{
    m_movingSpin = true;
    m_spin->setValue(tenths);
    // Read back rather than taken from `tenths`, because the box keeps its value within 0..1000.
    // Asked for 1200 it stands at 1000, and one step down must then count as -1, not as -201.
    m_spinAt = m_spin->value();
    m_movingSpin = false;
}

void IndexOrderForm::StartTimer(int ms) { m_timer->start(ms); }

bool IndexOrderForm::AskYesNo(const std::string& text)
{
    return ShowBox(this, text, ui::MbIcon::Question, ui::MbButtons::YesNo) == ui::IDYES;
}

std::string IndexOrderForm::ChooseWeightFile()
{
    ui::FileDialogRequest request;
    request.defaultExt = "dbf";
    request.filter = "dBASE Files (*.dbf)|*.dbf|";
    const std::optional<std::string> path = m_files.Choose(request, this);
    return path ? *path : std::string();
}

void IndexOrderForm::ShowInformation(const std::string& text) { ShowBox(this, text, ui::MbIcon::Information); }

void IndexOrderForm::ShowError(const std::string& text) { ShowBox(this, text, ui::MbIcon::Error); }

bool IndexOrderForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
        if (!ranges.isEmpty()) {
            // The ranges are merged into one span from the topmost to the bottommost selected row,
            // then moved to grid numbering: table rows 1 to 3 go out as DeleteRows(2, 4).
            int first = ranges.front().topRow(), last = ranges.front().bottomRow();
            for (const QTableWidgetSelectionRange& r : ranges) {
                first = std::min(first, r.topRow());
                last = std::max(last, r.bottomRow());
            }
            m_index->DeleteRows(first + 1, last + 1);
        }
        return true;
    }
    return OrderFormWidget::eventFilter(watched, event);
}

// The factory keeps references to `settings` and `files`, so both must outlive its last use by the
// registry.
void RegisterIndexOrderForm(OrderFormRegistry& forms, IIndexOrderSettings& settings, ui::FileDialogService& files)
{
    forms.Register("CFormOrderIdx", [&settings, &files](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<IndexOrderForm>(host, settings, files);
    });
}

}  // namespace kestra::orderforms
