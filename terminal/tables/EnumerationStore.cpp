/*
 * Parses dictionary blocks from a buffer into a map by name and hands out pointers into it. One
 * lock covers parsing, lookup and clearing, so a lookup from another thread waits until a load is
 * finished.
 */
#include "terminal/tables/EnumerationStore.h"

#include "terminal/core/AutoBuffer.h"

namespace kestra::tables {

void EnumerationStore::LoadEnumerations(CAutoBuffer& buffer)
{
    std::lock_guard lock(m_lock);
    std::string line;
    bool end = false;
    while (!end) {
        // The name line.
        bool named = false;
        while (buffer.ReadLine(line)) {
            if (!line.empty()) {
                named = true;
                break;
            }
        }
        if (!named || line == "\x02") break;
        const std::string name = line;
        // Once loaded, blocks are still read to their end, which moves the buffer past them, but
        // nothing is stored.
        auto dictionary = m_loaded ? nullptr : std::make_unique<CEnumData>();
        while (buffer.ReadLine(line) && !line.empty()) {
            if (line == "\x02") {
                // Leaves only the inner loop, so the entries read before the marker are still kept
                // below.
                end = true;
                break;
            }
            if (dictionary) dictionary->SetEntryLine(line);
        }
        if (dictionary && dictionary->GetCount() > 0 && !m_dictionaries.contains(name)) {
            dictionary->RecomputeMaxTextLength();
            m_dictionaries.emplace(name, std::move(dictionary));
        }
    }
    // Set even if no dictionary was found; later loads then store nothing until ClearEnumerations.
    m_loaded = true;
}

CEnumData* EnumerationStore::FindEnumeration(std::string_view name) const
{
    std::lock_guard lock(m_lock);
    auto it = m_dictionaries.find(name);
    return it == m_dictionaries.end() ? nullptr : it->second.get();
}

void EnumerationStore::ClearEnumerations()
{
    std::lock_guard lock(m_lock);
    m_dictionaries.clear();
    m_loaded = false;
}

bool EnumerationStore::IsLoaded() const
{
    std::lock_guard lock(m_lock);
    return m_loaded;
}

size_t EnumerationStore::GetCount() const
{
    std::lock_guard lock(m_lock);
    return m_dictionaries.size();
}

}  // namespace kestra::tables
