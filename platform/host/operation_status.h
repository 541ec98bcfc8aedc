// The exit status a program with windows gives for the operations it runs on
// a person's behalf (a save, a read from the printer, an install). Each click
// or press that runs an operation is one attempt of it; an attempt fails when
// it shows one of the operation's failure messages, or where the program
// knows its outcome otherwise. The program ends kExitOperationFailed when the
// last decided attempt of some operation failed: a later attempt of the same
// operation that succeeds makes that failure good, a success of another
// operation does not, and an attempt left undecided (a question declined)
// leaves its operation as it was. Ending so, it says one line on standard
// error: the operations whose last attempt failed, the machine and the
// transcript. Safe to use from several threads.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace qx::host {

inline constexpr int kExitOperationFailed = 4;

class OperationStatus {
public:
    // `names` say each operation, by its index, in the line at status 4
    // ("the test print").
    explicit OperationStatus(std::vector<std::string> names);

    // An attempt of `op` starts: it has shown no failure message yet.
    void Begin(size_t op);
    // The attempt of `op` showed one of its failure messages: it failed.
    void FailureShown(size_t op);
    // The attempt of `op` completed: it succeeded, unless it showed a
    // failure message.
    void Completed(size_t op);
    // The outcome of an attempt of `op`, known otherwise.
    void Decided(size_t op, bool failed);
    // Whether the current attempt of `op` has shown a failure message.
    bool AttemptFailed(size_t op) const;

    // kExitOperationFailed when the last decided attempt of some operation
    // failed, else 0.
    int Status() const;
    // The names of the operations whose last decided attempt failed, in
    // their order.
    std::vector<std::string> Failed() const;
    // The program's exit status once its framework ended with `framework`:
    // that, when it is not 0, else Status(); at kExitOperationFailed one
    // line on standard error names the failed operations, the machine and
    // the transcript.
    int Exit(int framework) const;

private:
    enum class Last : unsigned char { None, Failed, Succeeded };
    struct Operation {
        std::string name;
        Last last = Last::None;
        bool attemptFailed = false;
    };
    mutable std::mutex lock_;
    std::vector<Operation> operations_;
};

}  // namespace qx::host
