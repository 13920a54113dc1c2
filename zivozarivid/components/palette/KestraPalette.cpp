/*
 * Describes nine components to the form designer and makes them on request. The collection's
 * constructor fills a list of entries, giving each its class name, page, form text, drawing
 * function and factory; the collection owns them and lends the designer plain pointers. When the
 * designer or a form loader asks for a widget, the entry searches the parent chain for the
 * designer's form window and passes the answer to its factory, since a few components behave
 * differently while a form is being designed. Pictures are painted on demand and then kept.
 */
#include "zivozarivid/components/palette/KestraPalette.h"

#include "zivozarivid/components/DirectoryListBoxEx.h"
#include "zivozarivid/components/FloatEdit.h"
#include "zivozarivid/components/InfoTable.h"
#include "zivozarivid/components/KestraIpEdit.h"
#include "zivozarivid/components/UniversalFilters.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/trend/TrendView.h"

#include <QImage>
#include <QPixmap>
#include <QPolygon>

namespace kestra::components {

namespace {

// The form text of a new component: the short name the widget box shows
// (the class's own, without the namespace), its name on the form and, for a
// scrolling container, the surface its children go on.
QString DomXml(const char* className, const char* objectName, int width, int height, bool scrolling)
{
    // The two-string arg fills both places of %1 and the one of %2 in a single pass. Each number
    // then takes the lowest marker left, so width has to come before height: for the IP edit, %3
    // becomes 125 and %4 becomes 23.
    QString xml = QStringLiteral("<ui language=\"c++\" displayname=\"%1\">"
                                 "<widget class=\"kestra::components::%1\" name=\"%2\">"
                                 "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>%3</width>"
                                 "<height>%4</height></rect></property>")
                      .arg(QLatin1String(className), QLatin1String(objectName))
                      .arg(width)
                      .arg(height);
    // The surface must be nested inside the component's own widget element, so it goes in before
    // the closing tag. For kestraScrollBox it is named kestraScrollBoxContents.
    if (scrolling) {
        xml += QStringLiteral("<widget class=\"QWidget\" name=\"%1Contents\"/>").arg(QLatin1String(objectName));
    }
    return xml + QStringLiteral("</widget></ui>");
}

// Whether the parent lies on a form in the designer's form window (the
// designer's own class, known here by name only).
bool OnFormBeingDesigned(const QObject* parent)
{
    // The walk begins with the parent itself, and a null parent gives false. inherits() compares
    // class names through the meta-object, so the designer's library need not be linked.
    for (const QObject* o = parent; o; o = o->parent())
        if (o->inherits("QDesignerFormWindowInterface")) return true;
    return false;
}

// The palette's pictures: 22 x 22, drawn on a clear ground in the few
// colours of the components themselves.
constexpr int kIconSide = 22;
const QColor kInk(40, 40, 40);
const QColor kField(255, 255, 255);
const QColor kTitle(33, 103, 111);
const QColor kFace(212, 208, 200);

// The new image holds undefined pixels until it is filled. The inner block ends the painter before
// the image is turned into a pixmap, because an image should not be read while a painter is still
// active on it.
QIcon PaletteIcon(TPaletteEntry::TDrawIcon draw)
{
    QImage image(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setPen(kInk);
        draw(painter);
    }
    return QIcon(QPixmap::fromImage(image));
}

// An edit's white field with its frame.
void Field(QPainter& p, int top, int height)
{
    // With a one-pixel pen drawRect covers one pixel more than its width, so this frame runs from
    // x = 1 to x = 20. The pen stays the caller's; the brush is left changed.
    p.setBrush(kField);
    p.drawRect(1, top, 19, height);
}

void DrawIpEdit(QPainter& p)
{
    Field(p, 6, 9);
    for (int x : {6, 11, 16})
        p.fillRect(x, 13, 1, 1, kInk);
}

void DrawSpinEdit(QPainter& p)
{
    Field(p, 5, 11);
    // The arrows are filled with the ink brush, so it replaces the white one Field has just set.
    // The upper arrow points to y = 7, the lower one to y = 14.
    p.setBrush(kInk);
    p.drawPolygon(QPolygon({QPoint(14, 9), QPoint(18, 9), QPoint(16, 7)}));
    p.drawPolygon(QPolygon({QPoint(14, 12), QPoint(18, 12), QPoint(16, 14)}));
}

void Folder(QPainter& p, int x, int y)
{
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(x, y + 1, 8, 5);
    p.drawRect(x, y, 3, 1);
}

void DrawFolderList(QPainter& p)
{
    Folder(p, 1, 1);
    Folder(p, 7, 8);
    Folder(p, 7, 15);
    // The trunk at x = 4 joins two branches that stop at x = 6, right beside the child folders,
    // which begin at x = 7.
    p.drawLine(4, 8, 4, 18);
    p.drawLine(4, 11, 6, 11);
    p.drawLine(4, 18, 6, 18);
}

void DrawTable(QPainter& p)
{
    p.setBrush(kField);
    p.drawRect(1, 2, 19, 17);
    // fillRect, unlike drawRect, covers exactly its size: rows 3 to 6 here, ending just above the
    // first grid line at y = 7.
    p.fillRect(2, 3, 18, 4, kFace);
    for (int y : {7, 11, 15})
        p.drawLine(1, y, 20, y);
    for (int x : {8, 14})
        p.drawLine(x, 2, x, 19);
}

void DrawFilterEditor(QPainter& p)
{
    p.setBrush(QColor(120, 160, 220));
    p.drawPolygon(
        QPolygon({QPoint(2, 3), QPoint(19, 3), QPoint(12, 11), QPoint(12, 18), QPoint(9, 16), QPoint(9, 11)}));
}

// A panel's frame with its title bar.
void Panel(QPainter& p, int left, int top, int right, int bottom)
{
    p.setBrush(kFace);
    p.drawRect(left, top, right - left, bottom - top);
    // The title stays within the frame: for a panel from 1 to 20 it fills x = 2 to 19.
    p.fillRect(left + 1, top + 1, right - left - 1, 4, kTitle);
}

void DrawPanel(QPainter& p) { Panel(p, 1, 2, 20, 19); }

void DrawScrollBox(QPainter& p)
{
    p.setBrush(kField);
    p.drawRect(1, 2, 19, 17);
    p.fillRect(16, 3, 4, 16, kFace);
    p.fillRect(16, 6, 4, 5, kInk);
    Panel(p, 3, 4, 13, 12);
}

void DrawTabControl(QPainter& p)
{
    p.setBrush(kFace);
    p.drawRect(1, 7, 19, 12);
    p.drawRect(9, 3, 7, 4);
    p.setBrush(kField);
    p.drawRect(1, 3, 7, 4);
}

void DrawChart(QPainter& p)
{
    p.setBrush(kField);
    p.drawRect(1, 1, 19, 19);
    p.drawLine(6, 4, 6, 15);
    p.fillRect(5, 7, 3, 5, QColor(255, 0, 0));
    p.drawLine(11, 6, 11, 18);
    p.fillRect(10, 9, 3, 6, kInk);
    p.drawLine(16, 3, 16, 12);
    p.fillRect(15, 5, 3, 4, QColor(255, 0, 0));
}

}  // namespace

// The parent is examined at every call, so one entry serves both a form being designed and one
// that runs.
QWidget* TPaletteEntry::createWidget(QWidget* parent) { return make_(parent, OnFormBeingDesigned(parent)); }

TPaletteEntry::TPaletteEntry(QString name, QString group, QString include, bool container, QString domXml,
                             TDrawIcon drawIcon, TMake make)
    : name_(std::move(name)), group_(std::move(group)), include_(std::move(include)), container_(container),
      domXml_(std::move(domXml)), drawIcon_(drawIcon), make_(std::move(make))
{
}

QIcon TPaletteEntry::icon() const
{
    // A null icon means not drawn yet. The cache is mutable because the interface makes icon()
    // const.
    if (icon_.isNull()) icon_ = PaletteIcon(drawIcon_);
    return icon_;
}

TKestraPalette::TKestraPalette(QObject* parent) : QObject(parent)
{
    const QString page = QStringLiteral("Kestra");
    struct Kind {
        const char* className;
        const char* objectName;
        const char* header;
        int width, height;
        bool container, scrolling;
        TPaletteEntry::TDrawIcon icon;
    };
    // The class name gets its namespace here and DomXml writes the same full name, so the entry
    // and its form text agree. The texts are copied into QStrings, so Kind may be a temporary.
    const auto add = [this](const Kind& k, const QString& group, TPaletteEntry::TMake make) {
        entries_.push_back(std::make_unique<TPaletteEntry>(
            QLatin1String("kestra::components::") + QLatin1String(k.className), group, QLatin1String(k.header),
            k.container, DomXml(k.className, k.objectName, k.width, k.height, k.scrolling), k.icon, std::move(make)));
    };
    add({"TKestraIpEdit", "kestraIpEdit", "zivozarivid/components/KestraIpEdit.h", 125, 23, false, false, DrawIpEdit},
        page, [](QWidget* parent, bool) { return new TKestraIpEdit(parent); });
    add({"TFloatSpinEdit", "floatSpinEdit", "zivozarivid/components/FloatEdit.h", 80, 21, false, false, DrawSpinEdit},
        QStringLiteral("KESTRA"), [](QWidget* parent, bool) { return new TFloatSpinEdit(parent); });
    add({"TDirectoryListBoxEx", "directoryListBoxEx", "zivozarivid/components/DirectoryListBoxEx.h", 145, 97, false,
         false, DrawFolderList},
        page, [](QWidget* parent, bool) { return new TDirectoryListBoxEx(parent); });
    add({"TInfoTable", "infoTable", "zivozarivid/components/InfoTable.h", 200, 150, false, false, DrawTable}, page,
        [](QWidget* parent, bool) { return new TInfoTable(parent); });
    // An empty editor on a form being designed shows where it is.
    add({"TUniversalFilterEditor", "universalFilterEditor", "zivozarivid/components/UniversalFilters.h", 277, 95, true,
         true, DrawFilterEditor},
        page, [](QWidget* parent, bool designing) {
            // The flag is set before the editor is handed over, both ways, so the factory does not
            // depend on the editor's default.
            auto* editor = new TUniversalFilterEditor(parent);
            editor->SetDesigning(designing);
            return editor;
        });
    add({"TActivePanel", "activePanel", "zivozarivid/components/panels/ActivePanel.h", 80, 50, true, false, DrawPanel},
        page, [](QWidget* parent, bool) { return new TActivePanel(parent); });
    add({"TKestraScrollBox", "kestraScrollBox", "zivozarivid/components/panels/KestraTabControl.h", 185, 41, true, true,
         DrawScrollBox},
        page, [](QWidget* parent, bool designing) {
            // takeWidget() passes ownership to the caller, hence the delete; deleting null does
            // nothing. On a running form the box keeps what its constructor gave it.
            auto* box = new TKestraScrollBox(parent);
            // The designer gives the box the surface of the form (it takes one).
            if (designing) delete box->takeWidget();
            return box;
        });
    add({"TKestraTabControl", "kestraTabControl", "zivozarivid/components/panels/KestraTabControl.h", 289, 193, true,
         false, DrawTabControl},
        page, [](QWidget* parent, bool) { return new TKestraTabControl(parent); });
    // On a form being designed the chart runs no paint thread.
    add({"TTrendView", "trendView", "zivozarivid/components/trend/TrendView.h", 100, 100, false, false, DrawChart},
        page, [](QWidget* parent, bool designing) { return new TTrendView(parent, designing); });
}

// Destroys the entries, so pointers handed out by customWidgets() must not be used afterwards.
TKestraPalette::~TKestraPalette() = default;

QList<QDesignerCustomWidgetInterface*> TKestraPalette::customWidgets() const
{
    // The list has the order in which the constructor added the entries. The caller must not
    // delete them.
    QList<QDesignerCustomWidgetInterface*> list;
    for (const auto& e : entries_)
        list.push_back(e.get());
    return list;
}

}  // namespace kestra::components
