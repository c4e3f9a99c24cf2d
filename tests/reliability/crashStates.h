// The crash states of a crash point: which of the pending steps a crash keeps, drops or tears,
// under one of two models of a file system.
#ifndef TESTS_RELIABILITY_CRASHSTATES_H
#define TESTS_RELIABILITY_CRASHSTATES_H

#include <cstddef>
#include <vector>

#include "persistenceModel.h"

namespace vellum_test {

enum class Model {
  // Pending metadata reaches the disk as an in-order prefix; each file's pending data is
  // dropped, torn (its first writes only) or zeroed: a journaling file system.
  kJournaled,
  // Any set of pending steps that keeps every step's needs; any write written, dropped or
  // garbage: the weakest file system the flushes must still tame.
  kWeak,
};

const char* modelName(Model model);

// For a crash after the first `prefix` steps: all pending work dropped; all kept; each pending
// step alone kept and alone dropped; each pending write zeroed or garbage while the rest is
// kept or dropped; under kJournaled every prefix of the pending metadata, and each file's data
// torn at each of its writes. Every state is one the model allows; some may repeat.
std::vector<CrashState> crashStates(const PersistenceModel& model, std::size_t prefix, Model kind);

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_CRASHSTATES_H
