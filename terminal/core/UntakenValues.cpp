#include "terminal/core/UntakenValues.h"

#include <algorithm>
#include <utility>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"

namespace kestra {

bool UntakenByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F || b == 0x98;
}

std::string ValueTooWideText(const std::string& value, const std::string& caption, int width)
{
    return FormatStr(W("Значение \"%s\" не помещается в поле \"%s\" (%d знаков)").c_str(), value.c_str(),
                     caption.c_str(), width);
}

std::string ValueNotReadText(const std::string& value, const std::string& caption)
{
    return FormatStr(W("Недопустимое значение \"%s\" в поле \"%s\"").c_str(), value.c_str(), caption.c_str());
}

std::string ValueByteText(const std::string& caption)
{
    return FormatStr(W("Недопустимый символ в поле \"%s\"").c_str(), caption.c_str());
}

std::string NotTakenText(const std::string& value, const std::string& caption, int width)
{
    if (std::any_of(value.begin(), value.end(), UntakenByte)) return ValueByteText(caption);
    if (width > 0 && value.size() > static_cast<std::size_t>(width)) return ValueTooWideText(value, caption, width);
    return ValueNotReadText(value, caption);
}

bool UntakenValues::Give(int id, const std::string& value, bool taken, int width)
{
    if (taken)
        m_held.erase(id);
    else
        m_held[id] = {value, width};
    return taken;
}

bool UntakenValues::Give(const std::string& name, std::vector<int> ids, const std::string& value, bool taken)
{
    if (taken)
        m_shared.erase(name);
    else
        m_shared[name] = {name, std::move(ids), value};
    return taken;
}

namespace {

bool ShowsIt(const UntakenValues::Shared& shared, int id)
{
    return std::find(shared.ids.begin(), shared.ids.end(), id) != shared.ids.end();
}

}  // namespace

bool UntakenValues::Release(int id)
{
    const bool own = m_held.erase(id) != 0;
    return std::erase_if(m_shared, [id](const auto& shared) { return ShowsIt(shared.second, id); }) != 0 || own;
}

bool UntakenValues::Release(std::string_view name)
{
    const auto shared = m_shared.find(name);
    if (shared == m_shared.end()) return false;
    m_shared.erase(shared);
    return true;
}

bool UntakenValues::Holds(int id) const
{
    return HoldsOwn(id) || std::any_of(m_shared.begin(), m_shared.end(),
                                       [id](const auto& shared) { return ShowsIt(shared.second, id); });
}

std::vector<int> UntakenValues::Controls() const
{
    std::vector<int> ids;
    for (const auto& [id, held] : m_held)
        ids.push_back(id);
    return ids;
}

std::string UntakenValues::ValueOr(int id, std::string shown) const
{
    const auto held = m_held.find(id);
    return held != m_held.end() ? held->second.value : shown;
}

std::string UntakenValues::Named(int id, const std::string& caption) const
{
    const auto held = m_held.find(id);
    return held != m_held.end() ? NotTakenText(held->second.value, caption, held->second.width) : std::string();
}

std::string UntakenValues::ValueOr(std::string_view name, std::string shown) const
{
    const auto shared = m_shared.find(name);
    return shared != m_shared.end() ? shared->second.value : std::move(shown);
}

std::vector<UntakenValues::Shared> UntakenValues::SharedValues() const
{
    std::vector<Shared> shared;
    for (const auto& [name, value] : m_shared)
        shared.push_back(value);
    return shared;
}

}  // namespace kestra
