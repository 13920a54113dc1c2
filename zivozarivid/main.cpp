// Entry point of the archive downloader. The terminal starts it once per
// archive job; the exit code tells it whether every day of the job is on
// disk, and whether asking again may bring the days that are not.
#include "zivozarivid/CommandLine.h"
#include "zivozarivid/Tarchiveloader.h"

int main(int argc, char** argv)
{
    try {
        return kestra::zivozarivid::ExitCodeOf(
            kestra::zivozarivid::RunArchiveLoader(kestra::zivozarivid::JoinCommandLine(argc, argv)));
    } catch (...) {
    }
    return kestra::zivozarivid::kExitFailed;
}
