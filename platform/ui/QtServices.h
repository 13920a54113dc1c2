// The desktop services on Qt: message boxes, file, font and colour dialogs,
// printing and the shell (addresses, files, programs).
#pragma once
#include "platform/ui/Services.h"
#include <QFont>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

class QFileDialog;
class QMessageBox;

namespace kestra::ui {

// The program's path texts (Windows-1251) as Qt's file names and back,
// through the one conversion between the program's text and the file system
// (platform/FilePath.h).
QString QPath(std::string_view text);
std::string SPath(const QString& path);

// The tallest font the settings keep, in pixels: a height of either sign
// past it (a stored file's, a chart's) is drawn at it.
inline constexpr int kMostFontPixels = 683;
// The pixels a font's height of either sign stands for, 0..kMostFontPixels.
int FontPixels(int height);

// The font at FontPixels(font.height) pixels (the toolkit's size for 0).
QFont ToQFont(const LogFont& font);
// The charset is not a Qt notion: it is carried over from `charSet`.
LogFont FromQFont(const QFont& font, int charSet = 204);

class QtMessageBoxService : public MessageBoxService {
public:
    using MessageBoxService::Show;
    MessageBoxResult Show(const MessageBoxRequest& request, QWidget* parent = nullptr) override;
    using MessageBoxService::ShowAside;
    void ShowAside(const MessageBoxRequest& request, QWidget* parent, std::function<void()> closed) override;
    // The box Show would run, built but not shown (for inspection).
    static std::unique_ptr<QMessageBox> Make(const MessageBoxRequest& request, QWidget* parent = nullptr);
    // The result id of a button of a box made by Make.
    static int ResultOf(const QMessageBox& box);

    // How many of the rows a box names fit on the screen of `parent` (the
    // main screen without one) with the box's buttons.
    static std::size_t RowsThatFit(const MessageBoxRequest& request, QWidget* parent);

private:
    // Gives a box made the request's texts, icon and buttons.
    static void Fill(QMessageBox& box, const MessageBoxRequest& request);
};

// The list of a file dialog of the toolkit's own gives the type of a
// folder, sizes and dates in Russian, as its other texts.
void RussianFileColumns(QFileDialog& dialog);

class QtFileDialogService : public FileDialogService {
public:
    std::optional<std::string> Choose(const FileDialogRequest& request, QWidget* parent = nullptr) override;
};

class QtFontDialogService : public FontDialogService {
public:
    std::optional<LogFont> Choose(const LogFont& current, QWidget* parent = nullptr) override;
};

class QtColorDialogService : public ColorDialogService {
public:
    std::optional<ColorRef> Choose(ColorRef current, QWidget* parent = nullptr) override;
};

class QtPrintService : public PrintService {
public:
    bool PrintText(std::string_view cp1251Text, const LogFont& font, std::string_view title,
                   QWidget* parent = nullptr) override;
    bool PrintGrid(const PrintedGrid& grid, QWidget* parent = nullptr) override;
};

class QtShellService : public ShellService {
public:
    bool OpenUrl(std::string_view url) override;
    bool OpenFile(std::string_view path) override;
    std::optional<std::int64_t> StartProcess(std::string_view program, const std::vector<std::string>& args,
                                             std::string_view workingDir) override;
};

}  // namespace kestra::ui
