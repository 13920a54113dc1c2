// A small program that crashes on purpose under the terminal's crash handler.
// Its program folder is the current folder. Each start appends a line to
// "starts.log" ("start <pid> <report told or ->"); while the number in
// "crashes_left" is above zero it lowers it and crashes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "terminal/shell/CrashHandler.h"

int main()
{
    auto folder = std::filesystem::current_path();
    auto notice = kestra::crash::TakeNotice();
    {
        std::ofstream log(folder / "starts.log", std::ios::app);
        log << "start " << getpid() << ' ' << (notice ? *notice : std::string("-")) << '\n';
    }
    int left = 0;
    {
        std::ifstream in(folder / "crashes_left");
        in >> left;
    }
    if (left <= 0) return 0;
    {
        std::ofstream out(folder / "crashes_left", std::ios::trunc);
        out << left - 1;
    }
    if (!kestra::crash::Install(folder)) return 3;
    // A write through a null pointer the compiler cannot see.
    volatile int* p = reinterpret_cast<volatile int*>(std::strtoul("0", nullptr, 10));
    *p = 1;
    return 4;
}
