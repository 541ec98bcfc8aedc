// The qxprint command line:
//   qxprint JOB.json [-o OUT.kvml] [--root DIR] [--list] [--driver FILE]
// Exit status: 0 printed; 1 a usage, job-file or set-up fault (nothing is
// written to the output); 2 the job failed while printing: a driver hook
// reported a failure (the -o target keeps what it held; standard output has
// what the printer received up to then).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qxprint {

// `args` without the program name. The command stream goes to `out` unless
// -o names a file or `out` is a terminal; messages and the listing go to
// `err`, the help text to `out`.
int QxprintMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool outIsTerminal = false);

}  // namespace qxprint
