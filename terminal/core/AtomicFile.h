// Replacing a file safely, under the names the terminal uses: the shared
// implementation is the platform's, which the downloader uses too.
#pragma once
#include "platform/AtomicFile.h"

namespace kestra {

using platform::kNormalFileMode;
using platform::kPrivateFileMode;
using platform::ReadWholeFile;
using platform::WriteFileAtomically;

}  // namespace kestra
