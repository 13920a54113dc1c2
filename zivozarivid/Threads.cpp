#include "zivozarivid/Threads.h"

#include "platform/Cp1251.h"
#include "zivozarivid/Logger.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace kestra::zivozarivid {

std::thread StartThread(const std::string& what, std::function<void()> body)
{
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error& e) {
        throw std::runtime_error(W("Не удалось запустить ") + what + ": " + SystemMessage(e.code().value()));
    }
}

}  // namespace kestra::zivozarivid
