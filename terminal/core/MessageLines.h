// One queue of message lines for the main window (local and server messages,
// user messages, broadcast messages): the lines waiting to be shown and what
// was shown last. The session keeps three of them under its lock; the main
// window is their only reader.
#pragma once
#include <deque>
#include <string>

namespace kestra {

struct MessageLineQueue {
    // Each line: a 19-character stamp "%Y-%m-%d %H:%M:%S", a blank and the
    // text; a local line begins with "$ " instead and gets its stamp when shown.
    std::deque<std::string> lines;
    std::string lastStamp;   // stamp of the last line shown; empty: none yet
    std::string lastText;    // text of the last line shown
    bool firstLine = false;  // the next line is shown whatever its stamp
};

}  // namespace kestra
