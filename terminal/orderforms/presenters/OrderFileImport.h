// The import of an order file into the pocket, as the import dialog runs it:
// the file read a line at a time, each line that parses put into the pocket,
// each refused one kept with its number, its reason and its text. The dialog
// runs it in slices of a few tens of milliseconds, between which the
// program's event loop turns: prices are painted and the trader may stop it.
// What was imported before a stop stays in the pocket. A file another
// program still writes is read to the size it had when the import began; a
// last line without its line end in a file written within the last two
// seconds waits until the file has been still that long (the dialog says it
// waits, and may be stopped meanwhile); in a file that changed meanwhile it
// is refused, and the result says the file changed.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "terminal/orders/OrderFileLines.h"
#include "terminal/orders/OrderSend.h"

namespace kestra::orderforms {

class OrderFileImport {
public:
    using Clock = std::chrono::steady_clock;

    struct Refusal {
        int line = 0;       // numbered from 1, empty lines counted
        std::string error;  // why it was refused
        std::string text;   // the line trimmed on the right
    };

    OrderFileImport(const std::filesystem::path& file, orders::OrderServices& services, orders::OrderSendServices& send,
                    const orders::FileWatch& watch = orders::SystemFileWatch());

    // False when the file cannot be opened: nothing is imported.
    bool Opened() const { return reader_.IsOpen(); }
    // Reads and imports lines until the file ends, the import is stopped or
    // `until` has passed; each call takes at least one line (or one block of
    // the reader's first pass).
    void Step(Clock::time_point until);
    // No further line is read.
    void Stop();
    // Nothing more to read: the file was read to its end, could not be
    // read further, or the import was stopped.
    bool Done() const { return done_; }
    // The file's last line, without its line end, waits until the file has
    // been still for a while: a later step looks at it again.
    bool Waiting() const { return !done_ && reader_.Waiting(); }
    // What the dialog says while the import waits.
    std::string WaitText() const;
    bool Stopped() const { return stopped_; }
    int Imported() const { return imported_; }
    // The number of the last line read, 0 before the first.
    int LinesRead() const { return line_; }
    // How much of the file has been read, from 0 to 1.
    double Progress() const;
    // The lines refused since the last call, in their order.
    std::vector<Refusal> TakeRefusals();
    // The dialog's result line.
    std::string ResultText() const;

private:
    void ImportLine(const std::string& text);

    orders::OrderServices& services_;
    orders::OrderSendServices& send_;
    orders::OrderFileReader reader_;
    std::vector<Refusal> refusals_;
    int line_ = 0;
    int torn_ = 0;  // the number of a last line refused as not finished
    int imported_ = 0;
    bool done_ = false;
    bool stopped_ = false;
};

}  // namespace kestra::orderforms
