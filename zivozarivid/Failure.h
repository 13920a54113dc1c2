// How a failure reads in the run log. Memory the program could not get is
// said in words, wherever it ran out, as every other failure's text is.
#pragma once
#include <exception>
#include <string>

namespace kestra::zivozarivid {

// "не хватило памяти" (Windows-1251).
std::string NoMemoryText();

// The failure's text (Windows-1251): NoMemoryText for memory that could not
// be had, else what the exception says.
std::string FailureText(const std::exception& e);

}  // namespace kestra::zivozarivid
