// Every whole-number property the form designer offers for a component,
// written with the limits of its type (the smallest, -1, 0, the largest) as a
// typo in the designer's editor gives them, each followed by what the
// designer's form window does next: a paint, the component squeezed to
// nothing and painted, its size given back and painted again. One benchmark
// per property ("Limits/<component>.<property>"); a run is the four writes
// and the original value written back. The components are made by the
// palette plugin, as the designer makes them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A form of the designer's size with one component on it.
struct Form {
    QWidget window;
    QWidget* component = nullptr;
    QSize size;
};

std::vector<std::unique_ptr<Form>>& Forms()
{
    static std::vector<std::unique_ptr<Form>> forms;
    return forms;
}

void Exercise(Form& form)
{
    form.window.repaint();
    form.component->resize(0, 0);
    QCoreApplication::processEvents();
    form.window.repaint();
    form.component->resize(form.size);
    QCoreApplication::processEvents();
    form.window.repaint();
}

bool RegisterLimits()
{
    static QPluginLoader loader(KESTRA_BENCH_PALETTE);
    auto* palette = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
    if (!palette) {
        std::fprintf(stderr, "%s\n", qPrintable(loader.errorString()));
        return false;
    }
    for (QDesignerCustomWidgetInterface* entry : palette->customWidgets()) {
        auto form = std::make_unique<Form>();
        form->window.resize(400, 300);
        form->component = entry->createWidget(&form->window);
        form->window.show();
        form->size = form->component->size();
        const QMetaObject* meta = form->component->metaObject();
        const QString component = entry->name().section("::", -1);
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (!p.isWritable() || !p.isDesignable() || p.metaType().id() != QMetaType::Int) continue;
            // A property a component declares again under its base's name
            // leaves the base's in the meta-object too: that one is named
            // with its class.
            const QString owner =
                meta->indexOfProperty(p.name()) == i ? QString() : QString(p.enclosingMetaObject()->className()) + "::";
            const std::string name = "Limits/" + component.toStdString() + "." + owner.toStdString() + p.name();
            Form* f = form.get();
            benchmark::RegisterBenchmark(name.c_str(), [f, p](benchmark::State& state) {
                const QVariant before = p.read(f->component);
                for (auto _ : state) {
                    for (int v : {INT_MIN, -1, 0, INT_MAX}) {
                        p.write(f->component, v);
                        Exercise(*f);
                    }
                    p.write(f->component, before);
                    Exercise(*f);
                }
            })->Unit(benchmark::kMillisecond);
        }
        Forms().push_back(std::move(form));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (!RegisterLimits()) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Forms().clear();
    return 0;
}
