// Entry point of the archive downloader. The terminal starts it once per
// archive job; the process exit code is always 0, the job's result goes to
// the run log.
#include "zivozarivid/CommandLine.h"
#include "zivozarivid/Tarchiveloader.h"

int main(int argc, char** argv)
{
    try {
        kestra::zivozarivid::RunArchiveLoader(kestra::zivozarivid::JoinCommandLine(argc, argv));
    } catch (...) {
    }
    return 0;
}
