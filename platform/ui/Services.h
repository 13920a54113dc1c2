// What windows ask of the desktop, each behind an interface so that window
// code can be driven by tests: message boxes, file, font and colour dialogs,
// printing, opening addresses and files, starting programs, and sound.
// Qt implementations are in QtServices.h; recording fakes in testing/.
// All texts are Windows-1251; paths are the file system's own bytes. A box
// or dialog asked for without a parent stands over the window the trader
// works in (TradersWindow.h).
#pragma once
#include "platform/ui/WinIds.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace kestra::ui {

enum class MbIcon { None, Error, Warning, Information, Question };
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

struct MessageBoxRequest {
    std::string text;
    std::string caption;  // empty: the application's title
    MbIcon icon = MbIcon::None;
    MbButtons buttons = MbButtons::Ok;
    int defaultButton = 0;  // IDOK, IDYES...; 0: the first button
    std::string checkText;  // non-empty: a check box under the text
    bool checked = false;   // the check box's first state
    // A box that names rows (the orders a question is about) names as many
    // as fit on the screen with its buttons and says how many more there
    // are: `named` is how many it could name, and its text is then
    // namedText(shown), the text naming the first `shown` of them (ShownText)
    // in place of `text`. Only the text of the rows shown is ever asked for.
    std::size_t named = 0;
    std::function<std::string(std::size_t shown)> namedText;
};

// The text of a box that names `shown` of its rows (at most as many as it
// names; every row when it names none).
std::string ShownText(const MessageBoxRequest& request, std::size_t shown);
// The same request with that text, naming no rows any more: what a box that
// shows `shown` of its rows shows.
MessageBoxRequest Settled(const MessageBoxRequest& request, std::size_t shown);

struct MessageBoxResult {
    int button = IDCANCEL;
    bool checked = false;
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MessageBoxResult Show(const MessageBoxRequest& request, QWidget* parent = nullptr) = 0;
    // The common case: the button pressed.
    int Show(std::string_view text, std::string_view caption, MbIcon icon, MbButtons buttons = MbButtons::Ok,
             int defaultButton = 0);
    // A box that an event or another thread brings (server lines, a failed
    // signing, the end of a job that ran on), not an answer to what the
    // trader does: it stands over `parent`'s window without being modal and
    // comes up without the keyboard, so that the keys he types next still
    // reach the window he types in; he reads it and closes it with a click
    // when he chooses. `closed` runs once it is closed.
    virtual void ShowAside(const MessageBoxRequest& request, QWidget* parent, std::function<void()> closed) = 0;
    // The common case: a text with an OK button, the application's title.
    void ShowAside(std::string_view text, MbIcon icon, QWidget* parent, std::function<void()> closed = {});
};

struct FileDialogRequest {
    bool save = false;
    std::string title;        // Windows-1251; empty: the toolkit's own
    std::string filter;       // "Описание|*.txt;*.tri|Все файлы|*.*||" (Windows-1251)
    std::string defaultExt;   // without the dot, added when the name has none
    std::string initialPath;  // Windows-1251, as the program keeps paths (platform/FilePath.h)
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path as Windows-1251 text, as a typed or stored path is;
    // nullopt when cancelled. Open it through platform::FilePath.
    virtual std::optional<std::string> Choose(const FileDialogRequest& request, QWidget* parent = nullptr) = 0;
};

// A font as the settings keep it.
struct LogFont {
    std::string face;  // Windows-1251
    int height = 0;    // negative: character height in pixels; positive: cell height
    int weight = 400;  // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 204;  // kept as data
    bool operator==(const LogFont&) const = default;
};

class FontDialogService {
public:
    virtual ~FontDialogService() = default;
    virtual std::optional<LogFont> Choose(const LogFont& current, QWidget* parent = nullptr) = 0;
};

class ColorDialogService {
public:
    virtual ~ColorDialogService() = default;
    virtual std::optional<ColorRef> Choose(ColorRef current, QWidget* parent = nullptr) = 0;
};

struct PrintedGrid;

class PrintService {
public:
    virtual ~PrintService() = default;
    // Asks for a printer and prints the text; false when cancelled or failed.
    virtual bool PrintText(std::string_view cp1251Text, const LogFont& font, std::string_view title,
                           QWidget* parent = nullptr) = 0;
    // Asks for a printer and prints the grid page by page (GridPrint.h);
    // false when cancelled or failed.
    virtual bool PrintGrid(const PrintedGrid& grid, QWidget* parent = nullptr) = 0;
};

class ShellService {
public:
    virtual ~ShellService() = default;
    // Opens a web address in the browser; only http and https are opened.
    virtual bool OpenUrl(std::string_view url) = 0;
    // Opens a local file with its usual program.
    // `path`: Windows-1251 text, as the program keeps paths.
    virtual bool OpenFile(std::string_view path) = 0;
    // Starts a program with an argument vector (no shell); its process id or
    // nullopt when it could not start. Paths and arguments are Windows-1251
    // text.
    virtual std::optional<std::int64_t> StartProcess(std::string_view program, const std::vector<std::string>& args,
                                                     std::string_view workingDir) = 0;
};

class SoundService {
public:
    virtual ~SoundService() = default;
    // Plays a sound file (WAV or MP3; `path` Windows-1251 text, as typed or
    // stored) to its end or until *stop turns true. False when it could not
    // play or too many sounds are already playing.
    virtual bool PlayFile(std::string_view path, const std::atomic<bool>* stop = nullptr) = 0;
    // The same for a sound held in memory (a built-in wave).
    virtual bool PlayMemory(std::span<const std::uint8_t> data, const std::atomic<bool>* stop = nullptr) = 0;
    // The short warning sound of refused input.
    virtual void Beep() = 0;
};

// True for an address the shell may open: http:// or https://.
bool IsWebAddress(std::string_view url);

// A "Описание|*.a;*.b|...||" filter as Qt writes it: "Описание (*.a *.b);;...".
// Texts stay in the encoding given.
std::string ConvertFileFilter(std::string_view filter);

}  // namespace kestra::ui
