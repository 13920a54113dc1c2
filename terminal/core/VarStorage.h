// Named string variables: the parameters the server sends at login and the
// parameters of an order. Names are case-sensitive.
#pragma once
#include <map>
#include <string>
#include <string_view>

class CAutoBuffer;

class CVarStorage {
public:
    using Map = std::map<std::string, std::string, std::less<>>;

    CVarStorage() = default;

    // True and the value when present; otherwise `value` is emptied.
    bool GetVar(std::string_view name, std::string& value) const;
    std::string GetString(std::string_view name, std::string_view def = {}) const;
    // atoi of the value, or the default when the variable is missing.
    int GetInt(std::string_view name, int def = 0) const;
    void SetVar(std::string_view name, std::string_view value);
    // Direct access by name (creating an empty variable).
    std::string& operator[](std::string_view name);
    void Clear() { vars_.clear(); }
    std::size_t GetCount() const { return vars_.size(); }
    const Map& GetVars() const { return vars_; }

    // Reads the buffer's lines "name=value": the name trimmed, the value kept
    // as it is; a line without '=' is a name with an empty value.
    void LoadLines(CAutoBuffer& buffer);
    // Reads "NAME=value;NAME=value": names trimmed and upper-cased, values
    // trimmed. True when the store holds at least one variable afterwards.
    bool ParseAssignments(std::string_view text);

private:
    Map vars_;
};
