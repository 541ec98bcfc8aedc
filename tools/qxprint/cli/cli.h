// The qxprint command line:
//   qxprint JOB.json [-o OUT.kvml] [--root DIR] [--list] [--driver FILE]
// Exit status: 0 printed; 1 a usage, job-file or set-up fault; 2 the job
// failed while printing: a driver hook reported a failure. Either way
// nothing is written to the output: the -o target keeps what it held.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qxprint {

// `args` without the program name. The command stream goes to `out` unless
// -o names a file or `out` is a terminal, once the whole job printed;
// messages, notes and the listing go to `err`, the help text to `out`.
int QxprintMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                bool outIsTerminal = false);

}  // namespace qxprint
