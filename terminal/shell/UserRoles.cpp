/*
 * Matches a role code exactly and returns its label; subBroker alters only the kRoleBroker label,
 * while kRoleSubBroker, kRoleSubClient and kRoleLimit fall through and come back as codes.
 */
#include "terminal/shell/UserRoles.h"

#include "platform/Cp1251.h"

namespace kestra::shell {

std::string RoleDisplayName(std::string_view code, bool subBroker)
{
    if (code == kRoleGuest) return W("Гость");
    if (code == kRoleClient) return W("Клиент");
    if (code == kRoleBroker) return subBroker ? W("Субброкер") : W("Брокер");
    if (code == kRoleFirm) return W("Фирма");
    if (code == kRoleAdmin) return W("Администратор");
    if (code == kRoleBackOffice) return W("Контролёр");
    return std::string(code);
}

}  // namespace kestra::shell
