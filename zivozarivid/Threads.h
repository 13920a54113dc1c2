// Starting the downloader's threads: a thread the system does not give is an
// error of the job, named in its run log, never the end of the program.
#pragma once
#include <functional>
#include <string>
#include <thread>

namespace kestra::zivozarivid {

// Starts the thread under the short name the system shows for it (`name`,
// at most 15 ASCII characters: ps, top and debuggers list it). When the
// system gives no thread, throws std::runtime_error whose text
// (Windows-1251) names the thread (`what`) and the system's reason.
std::thread StartThread(const std::string& what, const char* name, std::function<void()> body);

}  // namespace kestra::zivozarivid
