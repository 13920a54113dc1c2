// The package's components as the form designer sees them: every component on
// the palette page "Kestra", except the decimal spin edit on "KESTRA".
#pragma once
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <functional>
#include <memory>
#include <vector>

namespace kestra::components {

// One component: its class, its palette page, its header and how it is made.
class TPaletteEntry : public QDesignerCustomWidgetInterface {
public:
    TPaletteEntry(QString name, QString group, QString include, std::function<QWidget*(QWidget*)> make);

    QString name() const override { return name_; }
    QString group() const override { return group_; }
    QString toolTip() const override { return name_; }
    QString whatsThis() const override { return {}; }
    QString includeFile() const override { return include_; }
    QIcon icon() const override { return {}; }
    bool isContainer() const override { return false; }
    QWidget* createWidget(QWidget* parent) override { return make_(parent); }

private:
    QString name_;
    QString group_;
    QString include_;
    std::function<QWidget*(QWidget*)> make_;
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
