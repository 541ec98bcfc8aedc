// The files the spooler holds for what is installed: a file that an
// installed driver names among its files, or an installed monitor as its
// DLL, is in use while they are.
#pragma once

#include <functional>
#include <string_view>

#include "platform/core/wintypes.h"

namespace qx::spooler {

// Runs `step`, a deletion of the machine's file at `path` (at once, or at
// the next restart), under the machine's lock while no installed driver or
// monitor names the file, decided on the registry as saved: no other run
// stores one that names it before the step is done. A file one names is in
// use: the step is not run, and the answer is FALSE with ERROR_ACCESS_DENIED
// as the last error. Otherwise the answer and last error are the step's
// (FALSE with the registry's error where it refuses calls).
BOOL UnlessInstalledNames(std::u16string_view path, const std::function<BOOL()>& step);

}  // namespace qx::spooler
