// The table component as a widget: the window of TInfoTableModel. Painting
// shows the model's buffer; the scroll bars are the widget's own children.
#pragma once
#include <QWidget>

#include "zivozarivid/components/TextPainter.h"
#include "zivozarivid/components/core/InfoTableModel.h"

class QScrollBar;
class QTimer;

namespace kestra::components {

class TInfoTable : public QWidget, public TInfoTableModel {
public:
    explicit TInfoTable(QWidget* parent = nullptr);
    ~TInfoTable() override;

    ITextPainter& GetTextPainter() override { return textPainter_; }
    int ControlWidth() const override { return width(); }
    int ControlHeight() const override { return height(); }
    void DrawRaster() override;
    void ShowError(const std::string& text) override;
    int SystemScrollBarWidth() const override;
    void ApplyScrollBar(bool vertical, int range, int page, int position) override;
    void FocusTable() override;
    void SetControlCursor(int cursor) override;
    void SetClipboardText(const std::string& text) override;
    void StartAutoScrollTimer(int periodMs) override;
    void StopAutoScrollTimer() override;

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
};

}  // namespace kestra::components
