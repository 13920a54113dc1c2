#include "terminal/core/VarStorage.h"

#include "platform/Cp1251.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/core/StrUtils.h"

bool CVarStorage::GetVar(std::string_view name, std::string& value) const
{
    const auto it = vars_.find(name);
    if (it == vars_.end()) {
        value.clear();
        return false;
    }
    value = it->second;
    return true;
}

std::string CVarStorage::GetString(std::string_view name, std::string_view def) const
{
    const auto it = vars_.find(name);
    return it == vars_.end() ? std::string(def) : it->second;
}

int CVarStorage::GetInt(std::string_view name, int def) const
{
    const auto it = vars_.find(name);
    return it == vars_.end() ? def : kestra::AtoI(it->second);
}

void CVarStorage::SetVar(std::string_view name, std::string_view value)
{
    vars_.insert_or_assign(std::string(name), std::string(value));
}

std::string& CVarStorage::operator[](std::string_view name)
{
    auto it = vars_.find(name);
    if (it == vars_.end()) it = vars_.emplace(std::string(name), std::string()).first;
    return it->second;
}

void CVarStorage::LoadLines(CAutoBuffer& buffer)
{
    std::string line;
    while (buffer.ReadLine(line)) {
        const std::string name = kestra::Trim(CutToken(line, '='));
        if (!name.empty()) vars_.insert_or_assign(name, line);
    }
}

bool CVarStorage::ParseAssignments(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t eq = text.find('=', pos);
        if (eq == std::string_view::npos) break;
        std::string name = kestra::Trim(text.substr(pos, eq - pos));
        kestra::cp1251::MakeUpper(name);
        const std::size_t valueStart = eq + 1;
        std::size_t end = text.find(';', valueStart);
        if (end == std::string_view::npos) end = text.size();
        vars_.insert_or_assign(std::move(name), kestra::Trim(text.substr(valueStart, end - valueStart)));
        pos = end + 1;
    }
    return !vars_.empty();
}
