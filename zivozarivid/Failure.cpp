/*
 * Tells memory refused by the system from every other failure, and gives it one form:
 * std::bad_alloc when thrown, a fixed text when logged.
 */
#include "zivozarivid/Failure.h"

#include <cerrno>
#include <new>

namespace kestra::zivozarivid {

std::string NoMemoryText() { return std::string(kNoMemory.View()); }

bool NoMemoryError(int error) { return error == ENOMEM || error == ENOBUFS; }

void ThrowIfMemoryRefused(const std::error_code& error)
{
    // The number is an errno value only in these two categories; in another, the same number could
    // mean something else.
    const bool systems = error.category() == std::generic_category() || error.category() == std::system_category();
    if (error && systems) ThrowIfNoMemory(error.value());
}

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
