// What the value conversions of the table model need from the reference
// tables (boards, securities, payment conditions) and the decode settings.
// The data store implements it; the table model only calls it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestra::tables {

class ReferenceLookup {
public:
    virtual ~ReferenceLookup() = default;

    // Settings "DecodeSecboard" and "DecodeSeccode".
    virtual bool DecodeSecboard() const = 0;
    virtual bool DecodeSeccode() const = 0;

    // Board code (blank-padded to 4) -> display text of its "etc_boardname"
    // cell; nullopt when no such board or column.
    virtual std::optional<std::string> BoardName(std::string_view code) const = 0;
    // Board name (compared without regard to case) -> the board's row key.
    virtual std::optional<std::string> BoardCodeByName(std::string_view name) const = 0;
    // Security code -> the short name of the security (securities table, then
    // the derivatives instruments); nullopt when neither knows the code.
    virtual std::optional<std::string> SecurityShortName(std::string_view code) const = 0;
    // Short name (compared without regard to case) -> the security's code.
    virtual std::optional<std::string> SecurityCodeByShortName(std::string_view name) const = 0;
    // Payment-condition id -> its "name" cell; nullopt when no such row or column.
    virtual std::optional<std::string> PayConditionName(std::string_view id) const = 0;
    // Payment-condition name (compared without regard to case) -> its row key.
    virtual std::optional<std::string> PayConditionIdByName(std::string_view name) const = 0;
};

// The one lookup of the process, installed by the data store when it has
// loaded the reference tables (null: no decoding, kind 10 shows nothing).
// The installed object must outlive every conversion that may use it.
void SetReferenceLookup(const ReferenceLookup* lookup);
const ReferenceLookup* GetReferenceLookup();

}  // namespace kestra::tables
