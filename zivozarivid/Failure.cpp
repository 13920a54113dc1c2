#include "zivozarivid/Failure.h"

#include "platform/Cp1251.h"

#include <new>

namespace kestra::zivozarivid {

std::string NoMemoryText() { return W("не хватило памяти"); }

std::string FailureText(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e)) return NoMemoryText();
    return e.what();
}

}  // namespace kestra::zivozarivid
