#include "terminal/shell/ShellResources.h"

#include <QtGlobal>
#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterTerminalResources() { Q_INIT_RESOURCE(terminal); }

namespace kestra {

void EnsureShellResources()
{
    static std::once_flag once;
    std::call_once(once, RegisterTerminalResources);
}

}  // namespace kestra
