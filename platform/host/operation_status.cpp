/*
 * Keeps, per operation index, whether its current attempt has shown a failure and what its last
 * decided attempt was, all under one mutex. Begin, FailureShown, Completed and Decided record
 * attempts; Failed, Status and Exit read the record at the end of the run.
 */
#include "platform/host/operation_status.h"

#include "platform/testkit/testkit.h"

namespace qx::host {

OperationStatus::OperationStatus(std::vector<std::string> names) {
    for (std::string& name : names) operations_.push_back({std::move(name)});
}

// Only the attempt's flag is cleared; `last` keeps the earlier outcome, so an attempt never
// completed or decided leaves the operation as it was.
void OperationStatus::Begin(size_t op) {
    std::lock_guard lock(lock_);
    operations_.at(op).attemptFailed = false;
}

void OperationStatus::FailureShown(size_t op) {
    std::lock_guard lock(lock_);
    Operation& operation = operations_.at(op);
    operation.attemptFailed = true;
    operation.last = Last::Failed;
}

void OperationStatus::Completed(size_t op) {
    std::lock_guard lock(lock_);
    Operation& operation = operations_.at(op);
    // After FailureShown this leaves Failed in place, so a shown failure outlasts the attempt's
    // completion.
    if (!operation.attemptFailed) operation.last = Last::Succeeded;
}

void OperationStatus::Decided(size_t op, bool failed) {
    std::lock_guard lock(lock_);
    operations_.at(op).last = failed ? Last::Failed : Last::Succeeded;
}

bool OperationStatus::AttemptFailed(size_t op) const {
    std::lock_guard lock(lock_);
    return operations_.at(op).attemptFailed;
}

std::vector<std::string> OperationStatus::Failed() const {
    std::lock_guard lock(lock_);
    std::vector<std::string> failed;
    for (const Operation& operation : operations_)
        if (operation.last == Last::Failed) failed.push_back(operation.name);
    return failed;
}

int OperationStatus::Status() const { return Failed().empty() ? 0 : kExitOperationFailed; }

// A nonzero framework status wins and says nothing; failures of the save and the test print give
// "failed at the last attempt: the save, the test print".
int OperationStatus::Exit(int framework) const {
    if (framework != 0) return framework;
    const std::vector<std::string> failed = Failed();
    if (failed.empty()) return 0;
    std::string line = "failed at the last attempt: ";
    for (size_t i = 0; i < failed.size(); ++i) line += (i ? ", " : "") + failed[i];
    qx::testkit::TellRunFailed(line);
    return kExitOperationFailed;
}

}  // namespace qx::host
