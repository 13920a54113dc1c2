// The role codes a login reports and the names the terminal shows for them.
#pragma once
#include <string>
#include <string_view>

namespace kestra::shell {

inline constexpr std::string_view kRoleGuest = "GUEST";
inline constexpr std::string_view kRoleClient = "CLIEN";
inline constexpr std::string_view kRoleBroker = "BROKR";
inline constexpr std::string_view kRoleSubBroker = "SUBRK";
inline constexpr std::string_view kRoleSubClient = "SUBCL";
inline constexpr std::string_view kRoleFirm = "FIRMA";
inline constexpr std::string_view kRoleAdmin = "ADMIN";
inline constexpr std::string_view kRoleBackOffice = "BKOFC";
inline constexpr std::string_view kRoleLimit = "LIMIT";

// The display name of a role code (Windows-1251); an unknown code is shown as is.
std::string RoleDisplayName(std::string_view code, bool subBroker);

}  // namespace kestra::shell
