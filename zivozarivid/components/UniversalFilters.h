// The filter editor: a scrolling container for filter grids, one grid per
// filter, with ready-made in-place cell editors for the value kinds a filter
// cell takes (text, check box, whole number, decimal number, choice from a
// list, date, time). What the grids' rows and columns mean is the host's: the
// container starts with no grids and fills none.
#pragma once
#include <QScrollArea>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <functional>
#include <vector>

namespace kestra::components {

class TFloatSpinEdit;

// A filter grid: cells edited in place by the filter editor's cell editors.
class TUniversalFilterGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
};

// Free text.
class TEditCellEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// A check box; the cell holds "1" when it is ticked, "0" when not.
class TCheckBoxCellEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// A choice from the host's list; the cell holds the chosen text.
class TComboCellEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QStringList Items;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// A date, kept in the cell as "dd.MM.yyyy".
class TDateCellEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// A time of day, kept in the cell as "hh:mm:ss".
class TTimeCellEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// The in-place form of the numeric editors: a decimal spin edit filling it.
class TSpinFloatFormInplace : public QWidget {
public:
    explicit TSpinFloatFormInplace(QWidget* parent);
    TFloatSpinEdit* SpinEdit() const { return spin_; }
    // Enter in the spin edit: the cell editor stores the value.
    std::function<void()> OnEnter;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    TFloatSpinEdit* spin_;
};

class TSpinFormInplace : public TSpinFloatFormInplace {
public:
    using TSpinFloatFormInplace::TSpinFloatFormInplace;
};

class TFloatFormInplace : public TSpinFloatFormInplace {
public:
    explicit TFloatFormInplace(QWidget* parent);
};

// A number cell: StartEdit reads the cell's text into the spin edit (0 when
// it is no number), EndEdit writes the value back in its shortest form.
class TSpinFloatCellEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // "TFloatFormInplace" or "TSpinFormInplace": the form this editor shows.
    virtual QString CellEditorForm() const = 0;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    virtual TSpinFloatFormInplace* MakeForm(QWidget* parent) const = 0;
};

class TSpinCellEditor : public TSpinFloatCellEditor {
public:
    using TSpinFloatCellEditor::TSpinFloatCellEditor;
    QString CellEditorForm() const override { return QStringLiteral("TSpinFormInplace"); }

protected:
    TSpinFloatFormInplace* MakeForm(QWidget* parent) const override { return new TSpinFormInplace(parent); }
};

class TFloatCellEditor : public TSpinFloatCellEditor {
public:
    using TSpinFloatCellEditor::TSpinFloatCellEditor;
    QString CellEditorForm() const override { return QStringLiteral("TFloatFormInplace"); }

protected:
    TSpinFloatFormInplace* MakeForm(QWidget* parent) const override { return new TFloatFormInplace(parent); }
};

// The container. Its seven editors are created with it and go with it; the
// grids it lists are not its own.
class TUniversalFilterEditor : public QScrollArea {
    Q_OBJECT

public:
    // The owner is the parent too.
    explicit TUniversalFilterEditor(QWidget* owner);

    std::vector<TUniversalFilterGrid*>& Grids() { return grids_; }
    // In the order they are created: text, check box, whole number, decimal,
    // list choice, date, time.
    const std::vector<QStyledItemDelegate*>& Editors() const { return editors_; }

    TEditCellEditor* TextEditor() const { return text_; }
    TCheckBoxCellEditor* CheckBoxEditor() const { return check_; }
    TSpinCellEditor* SpinEditor() const { return spin_; }
    TFloatCellEditor* FloatEditor() const { return float_; }
    TComboCellEditor* ComboEditor() const { return combo_; }
    TDateCellEditor* DateEditor() const { return date_; }
    TTimeCellEditor* TimeEditor() const { return time_; }

    // Set by the form designer's palette: an empty editor on a form being
    // designed shows where it is.
    bool Designing() const { return designing_; }
    void SetDesigning(bool on);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool designing_ = false;
    std::vector<TUniversalFilterGrid*> grids_;
    std::vector<QStyledItemDelegate*> editors_;
    TEditCellEditor* text_;
    TCheckBoxCellEditor* check_;
    TSpinCellEditor* spin_;
    TFloatCellEditor* float_;
    TComboCellEditor* combo_;
    TDateCellEditor* date_;
    TTimeCellEditor* time_;
};

// The cell text of a number cell as a number: the system decimal separator or
// "."; 0 for anything that is not a number.
double CellTextToNumber(const QString& text);
// The shortest text of a number (at most 15 significant digits), with the
// system decimal separator.
QString NumberToCellText(double v);

}  // namespace kestra::components
