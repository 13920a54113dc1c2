// The server's dictionaries of a login (code -> text), loaded from the
// reference answer once and looked up by name by enumeration columns.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "terminal/tables/ColumnDefinitions.h"
#include "terminal/tables/EnumData.h"

class CAutoBuffer;

namespace kestra::tables {

class EnumerationStore : public EnumerationSource {
public:
    // Reads the dictionary blocks off the buffer: empty lines skipped, a name
    // line, "code^text" lines up to an empty line; a line 0x02 (as a name or
    // inside a block) ends them all. Only the first load after a clear keeps
    // them; a name met twice keeps its first dictionary.
    void LoadEnumerations(CAutoBuffer& buffer);
    CEnumData* FindEnumeration(std::string_view name) const override;
    // Deletes every dictionary; columns that point to them must be gone.
    void ClearEnumerations();
    bool IsLoaded() const;
    size_t GetCount() const;

private:
    // Guards the dictionaries and the loaded flag; re-entered when a header is
    // read while a load holds it.
    mutable std::recursive_mutex m_lock;
    std::map<std::string, std::unique_ptr<CEnumData>, std::less<>> m_dictionaries;
    bool m_loaded = false;
};

}  // namespace kestra::tables
