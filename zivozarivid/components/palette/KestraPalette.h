// The package's components as the form designer sees them: every component on
// the palette page "Kestra", except the decimal spin edit on "KESTRA". The
// designer learns each component's class and published properties from its
// meta-object; the containers take children on a form.
#pragma once
#include <QIcon>
#include <QObject>
#include <QPainter>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <functional>
#include <memory>
#include <vector>

namespace kestra::components {

// One component: its class, its palette page, its header, whether it holds
// other controls, the form text a new one is dropped with (which gives the
// widget box the component's short name to show), its picture on the
// palette, and how it is made (the flag tells a form being designed from one
// that runs: loaded by a program, or the designer's preview).
class TPaletteEntry : public QDesignerCustomWidgetInterface {
public:
    using TMake = std::function<QWidget*(QWidget* parent, bool designing)>;
    using TDrawIcon = void (*)(QPainter& painter);
    TPaletteEntry(QString name, QString group, QString include, bool container, QString domXml, TDrawIcon drawIcon,
                  TMake make);

    QString name() const override { return name_; }
    QString group() const override { return group_; }
    QString toolTip() const override { return name_; }
    QString whatsThis() const override { return {}; }
    QString includeFile() const override { return include_; }
    // Drawn on first use, when the designer's application is there.
    QIcon icon() const override;
    bool isContainer() const override { return container_; }
    QString domXml() const override { return domXml_; }
    void initialize(QDesignerFormEditorInterface*) override { initialized_ = true; }
    bool isInitialized() const override { return initialized_; }
    QWidget* createWidget(QWidget* parent) override;

private:
    QString name_;
    QString group_;
    QString include_;
    bool container_;
    QString domXml_;
    TDrawIcon drawIcon_;
    TMake make_;
    mutable QIcon icon_;
    bool initialized_ = false;
};

class TKestraPalette : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit TKestraPalette(QObject* parent = nullptr);
    ~TKestraPalette() override;
    QList<QDesignerCustomWidgetInterface*> customWidgets() const override;

private:
    std::vector<std::unique_ptr<TPaletteEntry>> entries_;
};

}  // namespace kestra::components
