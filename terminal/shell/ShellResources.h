// The terminal's pictures are Qt resources of the shell library; a static
// library's resources must be registered before the first look-up.
#pragma once

namespace kestra {

// Registers the terminal's resources once; safe to call again.
void EnsureShellResources();

}  // namespace kestra
