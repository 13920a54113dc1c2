#include "zivozarivid/Failure.h"

#include <cerrno>
#include <new>

namespace kestra::zivozarivid {

std::string NoMemoryText() { return std::string(kNoMemory.View()); }

void ThrowIfMemoryRefused(const std::error_code& error)
{
    if (error == std::errc::not_enough_memory) throw std::bad_alloc();
}

bool NoMemoryError(int error) { return error == ENOMEM || error == ENOBUFS; }

void ThrowIfNoMemory(int error)
{
    if (NoMemoryError(error)) throw std::bad_alloc();
}

std::string FailureText(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e)) return NoMemoryText();
    return e.what();
}

}  // namespace kestra::zivozarivid
