/*
 * Paints small custom controls directly with QPainter and loads the pictures some of them show.
 * Setters store the new value and ask for a repaint, and the paint handlers then draw from that
 * stored state. The framed list leaves its drawing to a delegate that reads the column width back
 * from the list. A link hands its address to a shell service, either the one given to it or a
 * shared desktop one.
 */
#include "terminal/shell/DisplayControls.h"

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtServices.h"
#include "terminal/shell/DialogParts.h"
#include "terminal/shell/DrawHelpers.h"
#include "terminal/shell/ShellResources.h"
#include <QFile>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>
#include <string_view>

using namespace kestra;

namespace {

// Draws one list item: its cells, then the focus frame or the bottom line.
class FramedItemDelegate : public QStyledItemDelegate {
public:
    explicit FramedItemDelegate(CFramedListBox* list) : QStyledItemDelegate(list), list_(list) {}

    // Paints the item completely without calling the base delegate, so a selected item gets no
    // highlight; only the focus changes its look. The save and restore pair keeps the pen and
    // brush from leaking into the next item.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, option.palette.base());
        p->setPen(option.palette.text().color());
        // The text goes back to Windows-1251 because it is split into cells as a byte string; ToQt
        // converts the cells again for drawing.
        const std::string text = cp1251::FromUtf8(index.data().toString().toStdString());
        for (const Cell& c : FramedListCells(text, r.left(), r.left() + r.width(), list_->ColumnWidth()))
            p->drawText(QRect(c.left, r.top(), c.right - c.left, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        ToQt(c.text));
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QColor(255, 0, 0));
            p->setBrush(Qt::NoBrush);
            // A one-pixel outline covers one pixel more than its rectangle in both directions. For
            // an item of 100 by 20 the rectangle is 99 by 19, so the frame stays inside the item.
            p->drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            p->setPen(QColor(0, 0, 0));
            p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        }
        p->restore();
    }

private:
    CFramedListBox* list_;
};

// Made on first use and then shared by the links that were given no shell of their own.
ui::ShellService& DesktopShell()
{
    static ui::QtShellService shell;
    return shell;
}

}  // namespace

bool CPicture::LoadFromResource(std::string_view name, std::string_view type)
{
    EnsureShellResources();
    // The old picture is dropped first, so a failed load leaves none instead of the previous one.
    image_ = QImage();
    QFile f(QString::fromStdString(":/" + std::string(type) + "/" + std::string(name)));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    return !bytes.isEmpty() && LoadFromMemory(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool CPicture::LoadFromMemory(const void* bytes, std::size_t length)
{
    image_ = QImage();
    // No format is named, so Qt detects it from the data. The length must fit in an int.
    return image_.loadFromData(static_cast<const uchar*>(bytes), static_cast<int>(length));
}

bool CPicture::Draw(QPainter& painter, const QRect& target) const
{
    if (image_.isNull()) return false;
    painter.drawImage(target, image_);
    return true;
}

CColorButton::CColorButton(QWidget* parent) : QPushButton(parent) {}

void CColorButton::SetColor(ui::ColorRef color)
{
    color_ = color;
    update();
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    const int edge = 2;
    // Leaves two pixels of the bevel visible on all sides, so a button of 40 by 20 shows a swatch
    // of 36 by 16.
    const QRect inner = rect().adjusted(edge, edge, -edge, -edge);
    if (ui::IsColor(color_)) {
        p.fillRect(inner, ToQColor(color_));
        return;
    }
    p.fillRect(inner, Qt::black);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(inner.topLeft(), inner.bottomRight());
    p.drawLine(inner.topRight(), inner.bottomLeft());
}

// The shell is not owned: it must stay alive as long as the link can be clicked.
CHyperLink::CHyperLink(QWidget* parent, ui::ShellService* shell) : QLabel(parent), shell_(shell)
{
    setCursor(Qt::PointingHandCursor);
}

void CHyperLink::SetAddress(std::string address)
{
    address_ = std::move(address);
    update();
}

QString CHyperLink::ShownText() const { return text().isEmpty() ? ToQt(address_) : text(); }

void CHyperLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 255));
    // No more characters than the link has pixels, and one: a server's
    // address of any length costs a paint what the link shows of it.
    const qsizetype shown = ui::ShownCharacters(width());
    // In Windows-1251 one byte is one character, so the address can be cut by bytes before it is
    // converted. The window text is already a QString and is cut directly.
    const QString start = text().isEmpty() ? ToQt(std::string_view(address_).substr(0, static_cast<std::size_t>(shown)))
                                           : text().left(shown);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(start, Qt::ElideRight, width()));
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* e)
{
    // Releasing the button outside the link cancels the click. What opens is the address, even
    // when the window text shows something else.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && !address_.empty())
        (shell_ ? *shell_ : DesktopShell()).OpenUrl(address_);
    QLabel::mouseReleaseEvent(e);
}

CFramedListBox::CFramedListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new FramedItemDelegate(this));
    ui::KeepNoRowOnFocus(*this);
}

CStaticPicture::CStaticPicture(QWidget* parent) : QWidget(parent) {}

void CStaticPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!picture_.Draw(p, rect())) p.fillRect(rect(), Qt::black);
}

CSeparator::CSeparator(QWidget* parent) : QWidget(parent) {}

void CSeparator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const int w = width(), h = height();
    if (w < h) {
        // For a control 5 wide and 40 tall, x is 2: the shadow fills column 2 and the highlight
        // column 3, both from row 2 for 36 pixels. A square control takes the horizontal branch.
        const int x = (w - 1) / 2;
        p.fillRect(x, 2, 1, h - 4, shadow);
        p.fillRect(x + 1, 2, 1, h - 4, light);
    } else {
        const int y = (h - 1) / 2;
        p.fillRect(2, y, w - 4, 1, shadow);
        p.fillRect(2, y + 1, w - 4, 1, light);
    }
}
