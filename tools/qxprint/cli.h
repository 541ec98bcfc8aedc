// The qxprint command line:
//   qxprint JOB.json [-o OUT.kvml] [--root DIR] [--list] [--driver FILE]
// Exit status: 0 printed; 1 a usage, job-file or set-up fault (nothing is
// written to the output); 2 printed, but a driver hook reported a failure
// (what the printer received is written all the same).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qxprint {

// `args` without the program name. The command stream goes to `out` unless
// -o names a file; messages and the listing go to `err`.
int QxprintMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qxprint
