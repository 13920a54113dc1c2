#include "zivozarivid/components/InfoTable.h"

#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "platform/Cp1251.h"

namespace kestra::components {

TInfoTable::TInfoTable(QWidget* parent)
    : QWidget(parent), vbar_(new QScrollBar(Qt::Vertical, this)), hbar_(new QScrollBar(Qt::Horizontal, this)),
      corner_(new QWidget(this))
{
    setObjectName(QStringLiteral("TInfoTable"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    vbar_->hide();
    hbar_->hide();
    corner_->hide();
    corner_->setAutoFillBackground(true);
    // The bars move the table's positions through its own scroll model.
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!applyingBar_) WMVScroll(81, v);
    });
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!applyingBar_) WMHScroll(80, v);
    });
    // A table made in code ends index filling at once.
    EndFillIndexes();
}

TInfoTable::~TInfoTable() = default;

int TInfoTable::SystemScrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

void TInfoTable::ApplyScrollBar(bool vertical, int range, int page, int position)
{
    QScrollBar* bar = vertical ? vbar_ : hbar_;
    const bool shown = (vertical ? VBarWidth() : HBarHeight()) > 0 && range > 0;
    applyingBar_ = true;
    bar->setRange(0, std::max(range - page + 1, 0));
    bar->setPageStep(page);
    bar->setSingleStep(GetDefRowHeight());
    bar->setValue(position);
    applyingBar_ = false;
    bar->setVisible(shown);
    PlaceBars();
}

void TInfoTable::PlaceBars()
{
    const int v = VBarWidth(), h = HBarHeight();
    vbar_->setGeometry(width() - v, 0, v, height() - h);
    hbar_->setGeometry(0, height() - h, width() - v, h);
    corner_->setGeometry(width() - v, height() - h, v, h);
    corner_->setVisible(vbar_->isVisible() && hbar_->isVisible());
}

void TInfoTable::DrawRaster()
{
    if (!inPaintEvent_) {
        update();
        return;
    }
    TKestraBitmap& b = GetBuffer();
    if (b.IsEmpty()) return;
    const QImage image(b.Bits(), b.Width(), b.Height(), b.Stride(), QImage::Format_BGR888);
    QPainter p(this);
    const QRect source(0, 0, width() - VBarWidth(), height() - HBarHeight());
    p.drawImage(source.topLeft(), image, source);
}

void TInfoTable::paintEvent(QPaintEvent*)
{
    inPaintEvent_ = true;
    Paint();
    inPaintEvent_ = false;
}

void TInfoTable::resizeEvent(QResizeEvent*)
{
    PlaceBars();
    update();
}

void TInfoTable::ShowError(const std::string& text)
{
    if (ErrorSink) {
        ErrorSink(text);
        return;
    }
    QMessageBox::critical(window(), QStringLiteral("TInfoTable's ERROR:"),
                          QString::fromStdString(cp1251::ToUtf8(text)));
}

}  // namespace kestra::components
