/*
 * Keeps two process-wide pointers, null until a setter installs an object; they do not own it, so
 * it must be taken out before it is destroyed.
 */
#include "terminal/shell/MetaStockHooks.h"

namespace kestra::shell {

namespace {
IMetaStockWindows* g_windows = nullptr;
IMetaStockRestore* g_restore = nullptr;
}  // namespace

IMetaStockWindows* InstalledMetaStockWindows() { return g_windows; }
void SetMetaStockWindows(IMetaStockWindows* windows) { g_windows = windows; }
IMetaStockRestore* InstalledMetaStockRestore() { return g_restore; }
void SetMetaStockRestore(IMetaStockRestore* restore) { g_restore = restore; }

}  // namespace kestra::shell
