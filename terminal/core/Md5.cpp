/*
 * Computes MD5 through OpenSSL's EVP calls, kept in a private context so that users of the header
 * need no OpenSSL. The constructor starts a digest, Update feeds it, and Final returns it as hex
 * and starts the next.
 */
#include "terminal/core/Md5.h"

#include <openssl/evp.h>

#include <stdexcept>

struct CMD5Checksum::Context {
    struct Free {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx{EVP_MD_CTX_new()};

    void Start()
    {
        // EVP_MD_CTX_new returns null when allocation fails, so that case ends here too.
        if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
            throw std::runtime_error("MD5 is not available");
    }
};

CMD5Checksum::CMD5Checksum() : context_(std::make_unique<Context>()) { context_->Start(); }

CMD5Checksum::~CMD5Checksum() = default;

void CMD5Checksum::Update(const void* data, std::size_t length)
{
    if (length != 0) EVP_DigestUpdate(context_->ctx.get(), data, length);
}

std::string CMD5Checksum::Final()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_->ctx.get(), digest, &size);
    context_->Start();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    // High half first, so byte 0x0A gives "0a" and 16 bytes give 32 characters.
    for (unsigned int i = 0; i < size; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

std::string CMD5Checksum::GetMD5(const void* data, std::size_t length)
{
    CMD5Checksum md5;
    md5.Update(data, length);
    return md5.Final();
}
