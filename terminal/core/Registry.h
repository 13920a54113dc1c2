// Registry keys over the program's own key store: it stands in for the
// system registry the program was written against and holds nothing unless
// something (a test) puts keys there, so readers see an empty registry.
#pragma once
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// System error numbers the registry calls report.
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;
// Access masks.
inline constexpr std::uint32_t KEY_READ = 0x20019;

class RegistryException : public std::exception {
public:
    RegistryException(std::int32_t code, std::string what) : code_(code), what_(std::move(what)) {}
    std::int32_t GetCode() const { return code_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::int32_t code_;
    std::string what_;
};

class RegistrySubkeyIterator;

// An open key: a path in the store below one of the roots. Keys a program
// opens are owned and closed when released; the root keys are not.
class RegistryKey {
public:
    enum class Root { ClassesRoot, CurrentUser, LocalMachine };

    static const RegistryKey& CurrentUser();
    static const RegistryKey& LocalMachine();
    static const RegistryKey& ClassesRoot();

    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey();

    // Opens a subkey ("A\\B"); throws RegistryException with the system
    // error code (ERROR_FILE_NOT_FOUND for a missing key) when it fails.
    RegistryKey Open(std::string_view subkey, std::uint32_t access) const;
    RegistryKey OpenForRead(std::string_view subkey) const { return Open(subkey, KEY_READ); }

    // A text value of the key ("" names the default value).
    std::optional<std::string> GetValue(std::string_view name) const;

    RegistrySubkeyIterator begin() const;
    RegistrySubkeyIterator end() const;

    bool IsOwned() const { return owned_; }
    const std::string& GetPath() const { return path_; }
    Root GetRoot() const { return root_; }

private:
    friend class RegistrySubkeyIterator;
    RegistryKey(Root root, std::string path, bool owned);
    void Release();

    Root root_;
    std::string path_;  // empty for a root
    bool owned_ = false;
    bool open_ = false;
};

// Walks the subkey names of a key; the end iterator has index -1.
class RegistrySubkeyIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = std::string;

    RegistrySubkeyIterator(const RegistryKey* key, std::int32_t index);
    std::string operator*() const { return name_; }
    RegistrySubkeyIterator& operator++();
    bool operator==(const RegistrySubkeyIterator& other) const { return key_ == other.key_ && index_ == other.index_; }

private:
    void Read();

    const RegistryKey* key_;
    std::int32_t index_;
    std::string name_;
};

namespace kestra {

// The key store behind RegistryKey. Names compare without regard to case,
// as the system registry's do. Safe to use from any thread.
class RegistryStore {
public:
    static RegistryStore& Instance();

    // Creates the key (and its parents) and sets a text value.
    void SetValue(RegistryKey::Root root, std::string_view path, std::string_view name, std::string_view value);
    void CreateKey(RegistryKey::Root root, std::string_view path);
    // Empties the store.
    void Clear();

    bool KeyExists(RegistryKey::Root root, std::string_view path) const;
    std::optional<std::string> GetValue(RegistryKey::Root root, std::string_view path, std::string_view name) const;
    // The name of the index-th subkey (in name order), or nullopt past the last.
    std::optional<std::string> SubkeyAt(RegistryKey::Root root, std::string_view path, std::size_t index) const;

private:
    RegistryStore() = default;
    struct Impl;
    Impl& impl() const;
};

}  // namespace kestra
