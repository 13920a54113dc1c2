#include "zivozarivid/Failure.h"

#include <new>

namespace kestra::zivozarivid {

std::string NoMemoryText() { return std::string(kNoMemory.View()); }

std::string FailureText(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e)) return NoMemoryText();
    return e.what();
}

}  // namespace kestra::zivozarivid
