// Starting the downloader's threads: a thread the system does not give is an
// error of the job, named in its run log, never the end of the program.
#pragma once
#include <functional>
#include <string>
#include <thread>

namespace kestra::zivozarivid {

// Starts the thread. When the system gives none, throws std::runtime_error
// whose text (Windows-1251) names the thread (`what`) and the system's reason.
std::thread StartThread(const std::string& what, std::function<void()> body);

}  // namespace kestra::zivozarivid
