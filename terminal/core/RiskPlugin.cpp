/*
 * Opens a shared library and ties its lifetime to the returned object, whose entry pointer must
 * not be used after destruction.
 */
#include "terminal/core/RiskPlugin.h"

#include <dlfcn.h>
#include <system_error>

namespace kestra {

std::unique_ptr<RiskPlugin> RiskPlugin::Load(const std::filesystem::path& file, const std::string& entry)
{
    std::error_code ec;
    if (!file.is_absolute() || !std::filesystem::is_regular_file(file, ec)) return nullptr;
    // RTLD_NOW makes unresolved symbols fail here, as null, instead of at a later call.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    void* symbol = ::dlsym(handle, entry.c_str());
    if (!symbol) {
        ::dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<RiskPlugin>(new RiskPlugin(handle, symbol));
}

RiskPlugin::~RiskPlugin() { ::dlclose(handle_); }

}  // namespace kestra
