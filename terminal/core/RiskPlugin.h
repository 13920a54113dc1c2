// An optional shared library loaded by absolute path, with one looked-up
// entry point; a library without the entry is unloaded again.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace kestra {

class RiskPlugin {
public:
    // Null when the file is missing, cannot be loaded or lacks the entry.
    // A relative path is refused: libraries are never searched for.
    static std::unique_ptr<RiskPlugin> Load(const std::filesystem::path& file, const std::string& entry);
    ~RiskPlugin();
    RiskPlugin(const RiskPlugin&) = delete;
    RiskPlugin& operator=(const RiskPlugin&) = delete;
    void* GetEntry() const { return entry_; }

private:
    RiskPlugin(void* handle, void* entry) : handle_(handle), entry_(entry) {}
    void* handle_;
    void* entry_;
};

}  // namespace kestra
