// What the component tests read from a picture and from the toolkit: the
// pixels of one colour, and the warnings the toolkit writes (a paint on no
// image, a painter not active) while a step runs.
#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "zivozarivid/components/chartcore/ChartColors.h"

namespace kestra::test {

// The pixels of exactly that colour.
inline int CountColour(const QImage& image, components::TColor color)
{
    const QRgb wanted = qRgb(components::RedOf(color), components::GreenOf(color), components::BlueOf(color));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == wanted) ++n;
    return n;
}

// While alive, what the toolkit says is kept instead of written out.
class ToolkitMessages {
public:
    ToolkitMessages()
    {
        Said().clear();
        previous_ = qInstallMessageHandler(&Keep);
    }
    ~ToolkitMessages() { qInstallMessageHandler(previous_); }
    ToolkitMessages(const ToolkitMessages&) = delete;
    ToolkitMessages& operator=(const ToolkitMessages&) = delete;
    static QStringList& Said()
    {
        static QStringList said;
        return said;
    }
    // The count and the first few, for a failure message.
    static std::string Summary()
    {
        return std::to_string(Said().size()) + ": " + Said().mid(0, 3).join('\n').toStdString();
    }

private:
    static void Keep(QtMsgType, const QMessageLogContext&, const QString& text) { Said() << text; }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace kestra::test
