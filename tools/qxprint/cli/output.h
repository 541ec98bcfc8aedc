// Where qxprint's stream goes, whole or not at all: the job's bytes are
// spooled to a file first and reach their destination only once the job
// printed whole. A failed job leaves the destination as it was and nothing
// beside it.
//
// A regular (or missing) -o target OUT gets a new file in OUT's folder (the
// folder of the file a link there leads to) that is renamed over OUT's name
// in that folder at the end, so OUT keeps its old bytes until then, and a
// link that led there stays a link. The
// file has no name while it is written (O_TMPFILE) and gets one only once it
// is whole; on a file system without nameless files it is created new under
// a name of its writer's process id, never through a link. Each run to a
// folder first removes the files of such names whose writer has ended (a run
// killed while writing), and the "OUT.partial.PID" files that earlier
// versions left likewise.
//
// Standard output and a target that is no regular file (a FIFO, a device,
// standard error, which is written into, never replaced) get a nameless file
// in the system's temporary folder, copied there at the end. Where the target
// goes is decided before the run (qx::sim::RunFiles).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/core/wintypes.h"
#include "platform/sim/run_files.h"

namespace qxprint {

class Output {
public:
    // `target` lives as long as the output.
    explicit Output(const qx::sim::RunOutput& target);
    explicit Output(std::ostream& out);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Spools `count` bytes; false once any write failed.
    bool Write(const BYTE* bytes, size_t count);
    bool Failed() const { return error_ != 0; }
    // The whole stream is spooled: the destination takes it. An empty
    // stream is an empty file.
    bool Commit();
    // What could not be written, with the system's reason.
    std::string Failure() const;

private:
    void Open();
    void OpenBeside();
    void RemoveEndedWriters() const;
    int CreateNamed();
    bool LinkIn();
    bool ReplaceTarget();
    bool CopyToTarget();
    template <class Writer>
    bool CopyTo(const Writer& write);
    bool Fail(int error, bool spool = false);
    void Discard();

    const qx::sim::RunOutput* target_ = nullptr;
    bool replace_ = false;         // a regular or missing target: a file renamed over it
    std::ostream* out_ = nullptr;  // standard output
    int folder_ = -1;              // the target's folder, when replacing
    std::string named_;            // the spool's name in that folder, once it has one
    std::string spoolFolder_;      // the temporary folder, when copying
    int spool_ = -1;
    int error_ = 0;  // errno of the first failure
    bool spoolFailed_ = false;
};

}  // namespace qxprint
