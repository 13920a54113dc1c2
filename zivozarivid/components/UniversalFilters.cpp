/*
 * Edits grid cells in place: each delegate creates a widget, fills it from the cell's edit-role
 * text and writes the result back as text, so the model is given strings for every kind of value.
 * The view calls createEditor, then setEditorData, and setModelData on a commit; the static casts
 * rely on the widget being one the same delegate made. The two numeric delegates share one path, a
 * form around a spin edit plus the number and text conversions, and differ in the form they make.
 * The container builds one delegate of each kind as its own child.
 */
#include "zivozarivid/components/UniversalFilters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QResizeEvent>
#include <QTimeEdit>
#include <QWheelEvent>
#include <charconv>
#include <cstdio>
#include <string>

#include "zivozarivid/components/FloatEdit.h"

namespace kestra::components {
namespace {

// One format serves display, parsing and storing. If it changes, cells holding the old form no
// longer parse and open at the current date.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");

// A decimal point other than a comma counts as a dot, so the two conversions below have just two
// cases to handle.
QChar SystemSeparatorChar()
{
    // The application's locale: the system's unless the host sets another.
    const QString point = QLocale().decimalPoint();
    return point == QStringLiteral(",") ? QChar(',') : QChar('.');
}

QString CellText(const QModelIndex& index) { return index.data(Qt::EditRole).toString(); }

}  // namespace

// When the separator is a comma, "1,5" is read as 1.5, while text containing a dot, such as "1.5",
// gives 0.
double CellTextToNumber(const QString& text)
{
    const QChar sep = SystemSeparatorChar();
    QString t = text.trimmed();
    if (sep != QChar('.')) {
        if (t.contains(QChar('.'))) return 0;
        t.replace(sep, QChar('.'));
    }
    // from_chars ignores the locale and accepts only a dot, hence the replacement above. It stops
    // at the first character that doesn't fit, so the test against end is what turns "12abc" into
    // 0; empty and out-of-range text give 0 too.
    const std::string s = t.toStdString();
    double v = 0;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && ptr == end && !s.empty() ? v : 0;
}

QString NumberToCellText(double v)
{
    // %.15g drops trailing zeros and hides binary rounding: 2.50 becomes "2.5" and 0.1 + 0.2
    // becomes "0.3". From 1e15 up it switches to an exponent, "1e+15", which CellTextToNumber can
    // still read.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    QString s = QString::fromLatin1(buf);
    // snprintf follows the C locale, which may differ from Qt's, so its comma is brought to a dot
    // before the cell's separator is put in.
    s.replace(QChar(','), QChar('.'));
    s.replace(QChar('.'), SystemSeparatorChar());
    return s;
}

QWidget* TEditCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    return e;
}

void TEditCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QLineEdit*>(editor)->setText(CellText(index));
}

void TEditCellEditor::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

QWidget* TCheckBoxCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QCheckBox(parent);
    // Without a background of its own, the box would let the cell's painted text show through.
    box->setAutoFillBackground(true);
    return box;
}

void TCheckBoxCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Text other than exactly "1", an empty cell included, shows as unticked, and a commit then
    // stores "0".
    static_cast<QCheckBox*>(editor)->setChecked(CellText(index) == QStringLiteral("1"));
}

void TCheckBoxCellEditor::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const bool on = static_cast<QCheckBox*>(editor)->isChecked();
    model->setData(index, on ? QStringLiteral("1") : QStringLiteral("0"), Qt::EditRole);
}

QWidget* TComboCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->addItems(Items);
    return box;
}

void TComboCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    // findText gives -1 for text that is not in Items, which leaves the box with no choice;
    // setModelData relies on that to leave such a cell untouched.
    box->setCurrentIndex(box->findText(CellText(index)));
}

void TComboCellEditor::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    // Nothing chosen keeps what the cell held.
    if (box->currentIndex() >= 0) model->setData(index, box->currentText(), Qt::EditRole);
}

QWidget* TDateCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* e = new QDateEdit(parent);
    e->setDisplayFormat(kDateFormat);
    e->setCalendarPopup(true);
    return e;
}

void TDateCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QDate d = QDate::fromString(CellText(index), kDateFormat);
    // An empty or unreadable cell opens at today's date, and committing it unchanged stores that
    // date.
    static_cast<QDateEdit*>(editor)->setDate(d.isValid() ? d : QDate::currentDate());
}

void TDateCellEditor::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<QDateEdit*>(editor)->date().toString(kDateFormat), Qt::EditRole);
}

QWidget* TTimeCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* e = new QTimeEdit(parent);
    e->setDisplayFormat(kTimeFormat);
    return e;
}

void TTimeCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QTime t = QTime::fromString(CellText(index), kTimeFormat);
    // An empty or unreadable time opens at midnight, and a commit then stores "00:00:00".
    static_cast<QTimeEdit*>(editor)->setTime(t.isValid() ? t : QTime(0, 0));
}

void TTimeCellEditor::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<QTimeEdit*>(editor)->time().toString(kTimeFormat), Qt::EditRole);
}

// Sets the form up for whole numbers; TFloatFormInplace raises the digits afterwards. The focus
// proxy passes the focus the view gives the form on to the spin edit, so typing works at once.
// OnEnter is looked up at each key press, so it can be assigned after construction, as
// createEditor does.
TSpinFloatFormInplace::TSpinFloatFormInplace(QWidget* parent) : QWidget(parent), spin_(new TFloatSpinEdit(this))
{
    spin_->setFrame(false);
    spin_->SetZeroPart(false);
    spin_->SetDigits(0);
    setFocusProxy(spin_);
    setAutoFillBackground(true);
    connect(spin_, &QLineEdit::returnPressed, this, [this] {
        if (OnEnter) OnEnter();
    });
}

void TSpinFloatFormInplace::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The spin edit is 5 pixels wider than the form, which clips the excess at the right: a form
    // 80 wide holds an edit of 85.
    spin_->setGeometry(0, 0, width() + 5, height());
}

// Accepting the event keeps it from going on to the parent, where it would scroll the grid under
// the open editor.
void TSpinFloatFormInplace::wheelEvent(QWheelEvent* e) { e->accept(); }

TFloatFormInplace::TFloatFormInplace(QWidget* parent) : TSpinFloatFormInplace(parent)
{
    SpinEdit()->SetDigits(3);
    SpinEdit()->SetIncrement(0.001);
}

QWidget* TSpinFloatCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    TSpinFloatFormInplace* form = MakeForm(parent);
    // The signals are not const while createEditor is, hence the cast.
    auto* self = const_cast<TSpinFloatCellEditor*>(this);
    form->OnEnter = [self, form] {
        // The commit has to come first: the view answers it by calling setModelData, which reads
        // the form, and closeEditor then makes the view let go of that form.
        emit self->commitData(form);
        emit self->closeEditor(form, QAbstractItemDelegate::SubmitModelCache);
    };
    return form;
}

void TSpinFloatCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<TSpinFloatFormInplace*>(editor)->SpinEdit()->SetValue(CellTextToNumber(CellText(index)));
}

void TSpinFloatCellEditor::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const double v = static_cast<TSpinFloatFormInplace*>(editor)->SpinEdit()->Value();
    model->setData(index, NumberToCellText(v), Qt::EditRole);
}

void TSpinFloatCellEditor::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const
{
    // The form covers the whole cell, where the base class would fit it to the style's text area.
    editor->setGeometry(option.rect);
}

TUniversalFilterEditor::TUniversalFilterEditor(QWidget* owner)
    : QScrollArea(owner), text_(new TEditCellEditor(this)), check_(new TCheckBoxCellEditor(this)),
      spin_(new TSpinCellEditor(this)), float_(new TFloatCellEditor(this)), combo_(new TComboCellEditor(this)),
      date_(new TDateCellEditor(this)), time_(new TTimeCellEditor(this))
{
    // Editors() documents this order, so a host may pick a delegate by its position.
    editors_ = {text_, check_, spin_, float_, combo_, date_, time_};
    resize(277, 95);
}

void TUniversalFilterEditor::SetDesigning(bool on)
{
    designing_ = on;
    // The area is painted on the viewport, so updating the container itself would not redraw it.
    viewport()->update();
}

// A scroll area receives its viewport's paint events here, so the painter has to be opened on the
// viewport, not on this widget.
void TUniversalFilterEditor::paintEvent(QPaintEvent* e)
{
    if (!designing_) {
        QScrollArea::paintEvent(e);
        return;
    }
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    p.fillRect(r, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Dark));
    // drawRect with a thin pen reaches one pixel past the width and height, so the rectangle is
    // shrunk to keep the right and bottom edges visible.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace kestra::components
