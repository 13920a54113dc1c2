// The table component as a widget: the window of TInfoTableModel. Painting
// shows the model's buffer; the scroll bars are the widget's own children.
#pragma once
#include <QColor>
#include <QWidget>

#include "zivozarivid/components/TextPainter.h"
#include "zivozarivid/components/core/InfoTableModel.h"
#include "zivozarivid/components/core/ScreenBounds.h"

class QScrollBar;
class QTimer;

namespace kestra::components {

class TInfoTable : public QWidget, public TInfoTableModel {
    Q_OBJECT
    // The published properties in Qt's types, for the form designer and
    // forms (uic calls the set... functions). The column count is not kept
    // with a form.
    Q_PROPERTY(int ColsCount READ GetColsCount WRITE setColsCount DESIGNABLE false STORED false)
    Q_PROPERTY(int RowsCount READ GetRowsCount WRITE setRowsCount)
    Q_PROPERTY(bool HasOwnRowHeight READ GetHasOwnRowHeight WRITE setHasOwnRowHeight)
    Q_PROPERTY(bool ShowCursor READ showCursor WRITE setShowCursor)
    Q_PROPERTY(bool ShowCursorBorders READ showCursorBorders WRITE setShowCursorBorders)
    Q_PROPERTY(bool ShowSelecting READ showSelecting WRITE setShowSelecting)
    Q_PROPERTY(bool FixFirstColumn READ fixFirstColumn WRITE setFixFirstColumn)
    Q_PROPERTY(int DefRowHeight READ GetDefRowHeight WRITE setDefRowHeight)
    Q_PROPERTY(int TitleHeight READ GetTitleHeight WRITE setTitleHeight)
    Q_PROPERTY(bool RightAlign READ GetRightAlign WRITE setRightAlign)
    Q_PROPERTY(bool ShowEndLine READ GetShowEndLine WRITE setShowEndLine)
    Q_PROPERTY(int AlphaBlendCol READ GetAlphaBlend WRITE setAlphaBlendCol)
    Q_PROPERTY(QColor CursorBorderColor READ cursorBorderColor WRITE setCursorBorderColor)
    Q_PROPERTY(QColor GranColor READ granColor WRITE setGranColor)
    Q_PROPERTY(bool VisibleHScroll READ GetVisibleHScroll WRITE setVisibleHScroll)
    Q_PROPERTY(bool VisibleVScroll READ GetVisibleVScroll WRITE setVisibleVScroll)
    Q_PROPERTY(bool LastColumnResized READ lastColumnResized WRITE setLastColumnResized)

public:
    explicit TInfoTable(QWidget* parent = nullptr);
    ~TInfoTable() override;

    ITextPainter& GetTextPainter() override { return textPainter_; }
    // The table draws no more than an off-screen image holds.
    int ControlWidth() const override { return BoundedImageSide(width()); }
    int ControlHeight() const override { return BoundedImageSide(height()); }
    void DrawRaster() override;
    void ShowError(const std::string& text) override;
    int SystemScrollBarWidth() const override;
    void ApplyScrollBar(bool vertical, int range, int page, int position) override;
    void FocusTable() override;
    void SetControlCursor(int cursor) override;
    void SetClipboardText(const std::string& text) override;
    void StartAutoScrollTimer(int periodMs) override;
    void StopAutoScrollTimer() override;
    void LOG(const std::string& text) override;

    // The properties as forms set them.
    // A form's count beyond the table's bounds, its own or that of the
    // cells it makes with the other count, is taken at the bound.
    void setColsCount(int n)
    {
        SetColsCount(std::min({n, kMaxTableColumns, kMaxTableCells / std::max(GetRowsCount(), 1)}));
    }
    void setRowsCount(int n)
    {
        SetRowsCount(std::min({n, kMaxTableRows, kMaxTableCells / std::max(GetColsCount(), 1)}));
    }
    void setHasOwnRowHeight(bool b) { SetHasOwnRowHeight(b); }
    bool showCursor() const { return ShowCursor; }
    void setShowCursor(bool b) { ShowCursor = b; }
    bool showCursorBorders() const { return ShowCursorBorders; }
    void setShowCursorBorders(bool b) { ShowCursorBorders = b; }
    bool showSelecting() const { return ShowSelecting; }
    void setShowSelecting(bool b) { ShowSelecting = b; }
    bool fixFirstColumn() const { return FixFirstColumn; }
    void setFixFirstColumn(bool b) { FixFirstColumn = b; }
    void setDefRowHeight(int n) { SetDefRowHeight(n); }
    void setTitleHeight(int n) { SetTitleHeight(n); }
    void setRightAlign(bool b) { SetRightAlign(b); }
    void setShowEndLine(bool b) { SetShowEndLine(b); }
    void setAlphaBlendCol(int a) { SetAlphaBlend(a); }
    QColor cursorBorderColor() const;
    void setCursorBorderColor(const QColor& c);
    QColor granColor() const;
    void setGranColor(const QColor& c);
    void setVisibleHScroll(bool b) { SetVisibleHScroll(b); }
    void setVisibleVScroll(bool b) { SetVisibleVScroll(b); }
    bool lastColumnResized() const { return LastColumnResized; }
    void setLastColumnResized(bool b) { LastColumnResized = b; }

    // Shows error texts instead of a message box (tests).
    std::function<void(const std::string&)> ErrorSink;
    QScrollBar* VerticalBar() const { return vbar_; }
    QScrollBar* HorizontalBar() const { return hbar_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void PlaceBars();
    TQtTextPainter textPainter_;
    QScrollBar* vbar_;
    QScrollBar* hbar_;
    QWidget* corner_;
    // Drives the edge loops of drags (object name "autoScrollTimer").
    QTimer* autoScrollTimer_;
    bool inPaintEvent_ = false;
    bool applyingBar_ = false;
    // A left press not yet ended by its release: the release is a click. The
    // second press of a double click is a double click, so its release is not.
    bool clickPending_ = false;
};

}  // namespace kestra::components
