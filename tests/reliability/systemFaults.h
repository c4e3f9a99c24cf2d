// Failures of the system calls an operation makes, injected through winport's test seam: each
// call the operation makes fails in turn, once with each error that the call can really meet.
#ifndef TESTS_RELIABILITY_SYSTEMFAULTS_H
#define TESTS_RELIABILITY_SYSTEMFAULTS_H

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <winport/testing.h>
#include <winport/types.h>

namespace vellum_test {

using winport::testing::Call;

// How many times an operation made each call.
using CallCounts = std::array<unsigned long, static_cast<std::size_t>(Call::kCount)>;

struct CallFault {
  Call call;
  unsigned long nth;     // which of the operation's calls of that kind fails, from 1
  winport::DWORD error;  // the last error it leaves (the result code for SHFileOperationW)
};

// Runs `op` with the seam's counters cleared and returns what it called.
CallCounts countCalls(const std::function<void()>& op);

// What the seam has counted since it was last cleared.
CallCounts countedCalls();

// Every fault that an operation making `counts` calls can meet.
std::vector<CallFault> faultsFor(const CallCounts& counts);

// Schedules `fault` from now on, after clearing the seam.
void inject(const CallFault& fault);

// "MoveFileExW #2 failing with 5", for messages.
std::string describe(const CallFault& fault);

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_SYSTEMFAULTS_H
