// MD5 digests as 32 lowercase hexadecimal characters (the login sends the
// digest of the server's challenge followed by the password).
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CMD5Checksum {
public:
    CMD5Checksum();
    ~CMD5Checksum();
    CMD5Checksum(const CMD5Checksum&) = delete;
    CMD5Checksum& operator=(const CMD5Checksum&) = delete;

    void Update(const void* data, std::size_t length);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest of everything given since construction (or the last Final);
    // the object then starts over.
    std::string Final();

    static std::string GetMD5(const void* data, std::size_t length);
    static std::string GetMD5(std::string_view bytes) { return GetMD5(bytes.data(), bytes.size()); }

private:
    struct Context;
    std::unique_ptr<Context> context_;
};
