// The download step of a job: the settings and the command line become the
// job's parameters, and the job runs over a communicator whose trace goes to
// the process's trace logger.
#include "zivozarivid/ArchiveDownload.h"
#include "zivozarivid/Failure.h"
#include "zivozarivid/Logger.h"
#include "zivozarivid/Tarchiveloader.h"

#include <atomic>
#include <new>
#include <system_error>

namespace kestra::zivozarivid {

int TArchiveLoader::Download()
{
    zivozarivid::TDownloadParams params;
    params.Hid = Hid;
    params.Ip = Ip;
    params.Port = Port;
    params.UseProxy = UseProxy;
    params.ProxyIP = ProxyIP;
    params.ProxyPort = ProxyPort;
    params.ProxyAuth = ProxyAuth;
    params.ProxyLogin = ProxyLogin;
    params.ProxyPassword = ProxyPassword;
    params.ProxyType = ProxyType;
    params.Table = Table;
    params.Board = Request.board;
    params.Code = Request.code;
    params.Period = Request.period;
    params.From = Request.from.GetValue();
    params.To = Request.to.GetValue();
    params.FromDay = Request.from.ToYYYYMMDD();
    params.ToDay = Request.to.ToYYYYMMDD();
    params.Reload = Reload;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    // The current folder's name needs memory: when it cannot be had the job
    // ends as anywhere else, rather than run with the folder unnamed.
    ThrowIfMemoryRefused(ec);
    params.BaseFolder = zivozarivid::OutputBaseFolder(Directory, current);

    // A trace line lost for want of memory ends the job as memory refused
    // anywhere else does, even at its very end (the communicator's last line
    // comes as it closes, where nothing can be thrown): the traces must tell
    // all the job did.
    std::atomic<bool> traceLost = false;
    int result = kDownloadNotFormed;
    {
        zivozarivid::TCommunicator communicator([&traceLost](std::string_view file, std::string_view text) {
            try {
                TKestraLogger::Instance().Log(file, text);
            } catch (const std::bad_alloc&) {
                traceLost.store(true);
                throw;
            }
        });
        result = zivozarivid::DownloadArchive(communicator, params, [this](const std::string& line) { Log(line); });
    }
    TKestraLogger& logger = TKestraLogger::Instance();
    logger.Flush();
    if (traceLost.load() || logger.LostToMemory()) throw std::bad_alloc();
    return result;
}

}  // namespace kestra::zivozarivid
