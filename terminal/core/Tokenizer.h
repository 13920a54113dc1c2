// Splits a writable, NUL-terminated character buffer in place at one
// separator: each separator found is overwritten with NUL.
#pragma once
#include <cstddef>
#include <cstring>

class CTokenizer {
public:
    CTokenizer() = default;
    CTokenizer(char* buffer, char separator) { Init(buffer, separator); }

    // Starts over on a buffer; a separator of 0 keeps the current one.
    void Init(char* buffer, char separator)
    {
        start_ = position_ = buffer;
        if (separator != '\0') separator_ = separator;
    }

    // The next token (empty tokens included), or null when exhausted.
    char* Next(std::size_t* length = nullptr)
    {
        if (!position_) return nullptr;
        char* token = position_;
        char* found = separator_ != '\0' ? std::strchr(token, separator_) : nullptr;
        if (found) {
            *found = '\0';
            position_ = found + 1;
        } else {
            position_ = nullptr;
        }
        if (length) *length = std::strlen(token);
        return token;
    }

private:
    char* start_ = nullptr;
    char* position_ = nullptr;
    char separator_ = '\0';
};
