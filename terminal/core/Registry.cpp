/*
 * Keeps an in-memory tree of registry keys and gives callers key handles and a subkey iterator
 * over it. The store is a single sorted map, keyed by root and upper-cased full path, so a parent
 * and its children are related by path prefix only. A RegistryKey holds no data, just a root, a
 * path and an open flag; its reads go back to the store and see later changes. Handles start from
 * the three static roots, and Open derives further ones by joining paths. The map is guarded by
 * one mutex, taken separately for each store call.
 */
#include "terminal/core/Registry.h"

#include "platform/Cp1251.h"

#include <mutex>
#include <vector>

namespace {

// "A\\\\B\\" -> "A\\B": empty segments dropped.
std::string NormalizePath(std::string_view path)
{
    std::string out;
    std::size_t start = 0;
    // The scan may reach one past the end: for "A\" the segments are "A" and an empty one at
    // offset 2, which fails the end > start test and adds nothing.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            if (!out.empty()) out += '\\';
            out.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

// Either side may be empty or carry stray backslashes, since the joined text is normalized again:
// "" with "\A" gives "A".
std::string JoinPath(std::string_view parent, std::string_view child)
{
    std::string p(parent);
    if (!p.empty()) p += '\\';
    p.append(child);
    return NormalizePath(p);
}

}  // namespace

// ---- the store ----

namespace kestra {

struct RegistryStore::Impl {
    struct Node {
        std::string name;                           // last segment, as first written
        std::map<std::string, std::string> values;  // upper-case name -> value
    };
    using Key = std::pair<int, std::string>;  // root, upper-case path
    mutable std::mutex mutex;                 // guards keys
    // Sorting by root and then path puts the keys below one parent next to each other, which
    // SubkeyAt depends on.
    std::map<Key, Node> keys;

    // Lookups and insertions must build their keys here, or two spellings of one path would become
    // two entries: "Soft\\App\" and "SOFT\APP" both give "SOFT\APP".
    static Key KeyOf(RegistryKey::Root root, std::string_view path)
    {
        return {static_cast<int>(root), cp1251::Upper(NormalizePath(path))};
    }
};

RegistryStore& RegistryStore::Instance()
{
    static RegistryStore store;
    return store;
}

RegistryStore::Impl& RegistryStore::impl() const
{
    // One Impl serves the whole process, created on first use; being a static rather than a
    // member, it can be changed through a const store.
    static Impl i;
    return i;
}

// Adds one map entry for each level, so "Soft\App" creates "SOFT" and then "SOFT\APP". An empty
// path creates nothing.
void RegistryStore::CreateKey(RegistryKey::Root root, std::string_view path)
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    std::string partial;
    const std::string normalized = NormalizePath(path);
    std::size_t start = 0;
    while (start < normalized.size()) {
        std::size_t end = normalized.find('\\', start);
        if (end == std::string::npos) end = normalized.size();
        const std::string segment = normalized.substr(start, end - start);
        partial = JoinPath(partial, segment);
        auto& node = s.keys[Impl::KeyOf(root, partial)];
        // A key that already exists keeps the spelling it was first given, which is what SubkeyAt
        // returns.
        if (node.name.empty()) node.name = segment;
        start = end + 1;
    }
}

void RegistryStore::SetValue(RegistryKey::Root root, std::string_view path, std::string_view name,
                             std::string_view value)
{
    // CreateKey locks the same non-recursive mutex, so it has to run before the lock below is
    // taken.
    CreateKey(root, path);
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    s.keys[Impl::KeyOf(root, path)].values[cp1251::Upper(name)] = std::string(value);
}

void RegistryStore::Clear()
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    s.keys.clear();
}

bool RegistryStore::KeyExists(RegistryKey::Root root, std::string_view path) const
{
    if (NormalizePath(path).empty()) return true;  // the roots always exist
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    return s.keys.count(Impl::KeyOf(root, path)) != 0;
}

std::optional<std::string> RegistryStore::GetValue(RegistryKey::Root root, std::string_view path,
                                                   std::string_view name) const
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    const auto key = s.keys.find(Impl::KeyOf(root, path));
    if (key == s.keys.end()) return std::nullopt;
    const auto value = key->second.values.find(cp1251::Upper(name));
    if (value == key->second.values.end()) return std::nullopt;
    return value->second;
}

// Counts direct children within the sorted run of paths that begin with the parent's prefix. With
// SOFT, SOFT\A, SOFT\A\X and SOFT\B stored, path "soft" and index 1 start at SOFT\A (number 0),
// pass over SOFT\A\X and return the name of SOFT\B. The cost grows with the size of the subtree
// walked.
std::optional<std::string> RegistryStore::SubkeyAt(RegistryKey::Root root, std::string_view path,
                                                   std::size_t index) const
{
    Impl& s = impl();
    std::lock_guard lock(s.mutex);
    const auto parent = Impl::KeyOf(root, path);
    const std::string prefix = parent.second.empty() ? std::string() : parent.second + '\\';
    std::size_t n = 0;
    for (auto it = s.keys.lower_bound({parent.first, prefix}); it != s.keys.end(); ++it) {
        const auto& [k, node] = *it;
        if (k.first != parent.first || k.second.compare(0, prefix.size(), prefix) != 0) break;
        // The size test passes over the root's own entry, which exists once a value has been set
        // on the empty path.
        if (k.second.size() == prefix.size() || k.second.find('\\', prefix.size()) != std::string::npos)
            continue;  // a deeper key
        if (n++ == index) return node.name;
    }
    return std::nullopt;
}

}  // namespace kestra

// ---- keys ----

RegistryKey::RegistryKey(Root root, std::string path, bool owned)
    : root_(root), path_(std::move(path)), owned_(owned), open_(true)
{
}

// The source is left closed: its Open then throws, its GetValue gives nullopt and iterating it
// yields nothing.
RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : root_(other.root_), path_(std::move(other.path_)), owned_(other.owned_), open_(other.open_)
{
    other.open_ = false;
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    if (this != &other) {
        Release();
        root_ = other.root_;
        path_ = std::move(other.path_);
        owned_ = other.owned_;
        open_ = other.open_;
        other.open_ = false;
    }
    return *this;
}

RegistryKey::~RegistryKey() { Release(); }

// Root keys are not owned and so stay open for the life of the program.
void RegistryKey::Release()
{
    if (owned_) open_ = false;
}

const RegistryKey& RegistryKey::CurrentUser()
{
    static const RegistryKey key(Root::CurrentUser, {}, false);
    return key;
}

const RegistryKey& RegistryKey::LocalMachine()
{
    static const RegistryKey key(Root::LocalMachine, {}, false);
    return key;
}

const RegistryKey& RegistryKey::ClassesRoot()
{
    static const RegistryKey key(Root::ClassesRoot, {}, false);
    return key;
}

RegistryKey RegistryKey::Open(std::string_view subkey, std::uint32_t access) const
{
    if (!open_) throw RegistryException(ERROR_INVALID_HANDLE, "registry key is closed");
    std::string path = JoinPath(path_, subkey);
    if (!kestra::RegistryStore::Instance().KeyExists(root_, path))
        throw RegistryException(ERROR_FILE_NOT_FOUND, "registry key not found: " + path);
    return RegistryKey(root_, std::move(path), true);
}

std::optional<std::string> RegistryKey::GetValue(std::string_view name) const
{
    if (!open_) return std::nullopt;
    return kestra::RegistryStore::Instance().GetValue(root_, path_, name);
}

RegistrySubkeyIterator RegistryKey::begin() const { return RegistrySubkeyIterator(this, 0); }

RegistrySubkeyIterator RegistryKey::end() const { return RegistrySubkeyIterator(this, -1); }

// Reads at once, so begin() already holds the first name, and on a key without subkeys it becomes
// equal to end(). The key is held by pointer and must outlive the iterator.
RegistrySubkeyIterator::RegistrySubkeyIterator(const RegistryKey* key, std::int32_t index) : key_(key), index_(index)
{
    Read();
}

RegistrySubkeyIterator& RegistrySubkeyIterator::operator++()
{
    Read();
    return *this;
}

// While a name is held, index_ is the position of the next one: after the first read it is 1.
// Running out, or finding the key closed, sets it to -1, which is what makes the iterator compare
// equal to end(). Each step is a fresh lookup by position, so keys added or removed during a walk
// can shift the names still to come.
void RegistrySubkeyIterator::Read()
{
    if (index_ < 0) return;
    std::optional<std::string> name;
    if (key_ && key_->open_)
        name = kestra::RegistryStore::Instance().SubkeyAt(key_->root_, key_->path_, static_cast<std::size_t>(index_));
    if (name) {
        name_ = std::move(*name);
        ++index_;
    } else {
        name_.clear();
        index_ = -1;
    }
}
