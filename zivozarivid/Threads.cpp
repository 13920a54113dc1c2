#include "zivozarivid/Threads.h"

#include "platform/Cp1251.h"
#include "zivozarivid/Logger.h"

#include <pthread.h>

#include <stdexcept>
#include <system_error>
#include <utility>

namespace kestra::zivozarivid {

std::thread StartThread(const std::string& what, const char* name, std::function<void()> body)
{
    try {
        return std::thread([name, body = std::move(body)] {
            // Named by itself before it does anything: the system takes a
            // thread's own name without memory.
            pthread_setname_np(pthread_self(), name);
            body();
        });
    } catch (const std::system_error& e) {
        throw std::runtime_error(W("Не удалось запустить ") + what + ": " + SystemMessage(e.code().value()));
    }
}

}  // namespace kestra::zivozarivid
