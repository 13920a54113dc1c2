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

namespace kestra::components {

namespace {

// The form text of a new component: its name on the form and, for a
// scrolling container, the surface its children go on.
QString DomXml(const char* className, const char* objectName, int width, int height, bool scrolling)
{
    QString xml = QStringLiteral("<ui language=\"c++\"><widget class=\"kestra::components::%1\" name=\"%2\">"
                                 "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>%3</width>"
                                 "<height>%4</height></rect></property>")
                      .arg(QLatin1String(className), QLatin1String(objectName))
                      .arg(width)
                      .arg(height);
    if (scrolling) {
        xml += QStringLiteral("<widget class=\"QWidget\" name=\"%1Contents\"/>").arg(QLatin1String(objectName));
    }
    return xml + QStringLiteral("</widget></ui>");
}

// Whether the parent lies on a form in the designer's form window (the
// designer's own class, known here by name only).
bool OnFormBeingDesigned(const QObject* parent)
{
    for (const QObject* o = parent; o; o = o->parent())
        if (o->inherits("QDesignerFormWindowInterface")) return true;
    return false;
}

}  // namespace

QWidget* TPaletteEntry::createWidget(QWidget* parent) { return make_(parent, OnFormBeingDesigned(parent)); }

TPaletteEntry::TPaletteEntry(QString name, QString group, QString include, bool container, QString domXml, TMake make)
    : name_(std::move(name)), group_(std::move(group)), include_(std::move(include)), container_(container),
      domXml_(std::move(domXml)), make_(std::move(make))
{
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
    };
    const auto add = [this](const Kind& k, const QString& group, TPaletteEntry::TMake make) {
        entries_.push_back(std::make_unique<TPaletteEntry>(
            QLatin1String("kestra::components::") + QLatin1String(k.className), group, QLatin1String(k.header),
            k.container, DomXml(k.className, k.objectName, k.width, k.height, k.scrolling), std::move(make)));
    };
    add({"TKestraIpEdit", "kestraIpEdit", "zivozarivid/components/KestraIpEdit.h", 125, 23, false, false}, page,
        [](QWidget* parent, bool) { return new TKestraIpEdit(parent); });
    add({"TFloatSpinEdit", "floatSpinEdit", "zivozarivid/components/FloatEdit.h", 80, 21, false, false},
        QStringLiteral("KESTRA"), [](QWidget* parent, bool) { return new TFloatSpinEdit(parent); });
    add({"TDirectoryListBoxEx", "directoryListBoxEx", "zivozarivid/components/DirectoryListBoxEx.h", 145, 97, false,
         false},
        page, [](QWidget* parent, bool) { return new TDirectoryListBoxEx(parent); });
    add({"TInfoTable", "infoTable", "zivozarivid/components/InfoTable.h", 200, 150, false, false}, page,
        [](QWidget* parent, bool) { return new TInfoTable(parent); });
    // An empty editor on a form being designed shows where it is.
    add({"TUniversalFilterEditor", "universalFilterEditor", "zivozarivid/components/UniversalFilters.h", 277, 95, true,
         true},
        page, [](QWidget* parent, bool designing) {
            auto* editor = new TUniversalFilterEditor(parent);
            editor->SetDesigning(designing);
            return editor;
        });
    add({"TActivePanel", "activePanel", "zivozarivid/components/panels/ActivePanel.h", 80, 50, true, false}, page,
        [](QWidget* parent, bool) { return new TActivePanel(parent); });
    add({"TKestraScrollBox", "kestraScrollBox", "zivozarivid/components/panels/KestraTabControl.h", 185, 41, true,
         true},
        page, [](QWidget* parent, bool designing) {
            auto* box = new TKestraScrollBox(parent);
            // The designer gives the box the surface of the form (it takes one).
            if (designing) delete box->takeWidget();
            return box;
        });
    add({"TKestraTabControl", "kestraTabControl", "zivozarivid/components/panels/KestraTabControl.h", 289, 193, true,
         false},
        page, [](QWidget* parent, bool) { return new TKestraTabControl(parent); });
    // On a form being designed the chart runs no paint thread.
    add({"TTrendView", "trendView", "zivozarivid/components/trend/TrendView.h", 100, 100, false, false}, page,
        [](QWidget* parent, bool designing) { return new TTrendView(parent, designing); });
}

TKestraPalette::~TKestraPalette() = default;

QList<QDesignerCustomWidgetInterface*> TKestraPalette::customWidgets() const
{
    QList<QDesignerCustomWidgetInterface*> list;
    for (const auto& e : entries_)
        list.push_back(e.get());
    return list;
}

}  // namespace kestra::components
