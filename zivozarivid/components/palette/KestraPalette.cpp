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

TPaletteEntry::TPaletteEntry(QString name, QString group, QString include, std::function<QWidget*(QWidget*)> make)
    : name_(std::move(name)), group_(std::move(group)), include_(std::move(include)), make_(std::move(make))
{
}

TKestraPalette::TKestraPalette(QObject* parent) : QObject(parent)
{
    const QString page = QStringLiteral("Kestra");
    const auto add = [this](const char* name, const QString& group, const char* header, auto make) {
        entries_.push_back(std::make_unique<TPaletteEntry>(QLatin1String("kestra::components::") + QLatin1String(name),
                                                           group, QLatin1String(header), make));
    };
    add("TKestraIpEdit", page, "zivozarivid/components/KestraIpEdit.h",
        [](QWidget* parent) { return new TKestraIpEdit(parent); });
    add("TFloatSpinEdit", QStringLiteral("KESTRA"), "zivozarivid/components/FloatEdit.h",
        [](QWidget* parent) { return new TFloatSpinEdit(parent); });
    add("TDirectoryListBoxEx", page, "zivozarivid/components/DirectoryListBoxEx.h",
        [](QWidget* parent) { return new TDirectoryListBoxEx(parent); });
    add("TInfoTable", page, "zivozarivid/components/InfoTable.h",
        [](QWidget* parent) { return new TInfoTable(parent); });
    add("TUniversalFilterEditor", page, "zivozarivid/components/UniversalFilters.h", [](QWidget* parent) {
        auto* editor = new TUniversalFilterEditor(parent);
        editor->SetDesigning(true);
        return editor;
    });
    // Panels belong to the process's panel manager, set up on first use.
    add("TActivePanel", page, "zivozarivid/components/panels/ActivePanel.h", [](QWidget* parent) {
        InitPanelUnit();
        return new TActivePanel(parent);
    });
    add("TKestraScrollBox", page, "zivozarivid/components/panels/KestraTabControl.h",
        [](QWidget* parent) { return new TKestraScrollBox(parent); });
    add("TKestraTabControl", page, "zivozarivid/components/panels/KestraTabControl.h",
        [](QWidget* parent) { return new TKestraTabControl(parent); });
    // On a form being designed the chart runs no paint thread.
    add("TTrendView", page, "zivozarivid/components/trend/TrendView.h",
        [](QWidget* parent) { return new TTrendView(parent, true); });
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
