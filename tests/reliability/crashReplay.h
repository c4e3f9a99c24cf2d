// Replays every crash of a traced piece of work: for each point of the trace, each crash state
// that a model of the file system allows is written into a scratch folder and checked there.
#ifndef TESTS_RELIABILITY_CRASHREPLAY_H
#define TESTS_RELIABILITY_CRASHREPLAY_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "crashStates.h"
#include "fileSystemTrace.h"
#include "treeSnapshot.h"

namespace vellum_test {

// How much of the crash space to look at: every crash point and state when a limit is 0, or
// that many of them, picked with `seed` (the last crash point always among them); none of the
// points before operation `fromOperation` of the trace (a trace changed from there on crashes
// before it as the unchanged one does); with `untilViolation`, nothing after the first
// violation (enough to show that a changed trace is seen).
struct Sampling {
  std::size_t crashPoints = 0;
  std::size_t statesPerPoint = 0;
  std::uint32_t seed = 1;
  std::size_t fromOperation = 0;
  bool untilViolation = false;
};

// Both models of a file system.
inline constexpr std::initializer_list<Model> kBothModels = {Model::kJournaled, Model::kWeak};

struct ReplayResult {
  std::size_t crashPoints = 0;          // points of the trace crashed at
  std::size_t states = 0;               // crash states built there
  std::size_t checked = 0;              // distinct trees written to disk and checked
  std::size_t violationCount = 0;       // checked trees that failed
  std::vector<std::string> violations;  // the first few, each with its crash point and state
};

// Says what is wrong with the tree `drive` that a crash left, or nothing. `whole` is true for
// a crash after every operation of the trace.
using CrashCheck = std::function<std::string(const Tree& drive, bool whole)>;

// What follows a crash in the field: a recovery run over the folder holding the tree the crash
// left (`root`, as this process names it), and the check of the tree it leaves there.
struct CrashRecovery {
  std::function<void(const std::filesystem::path& root)> run;
  CrashCheck check;
};

// One crash state: the tree it leaves, whether the crash came after every operation of the
// trace, and "weak crash after move a -> b (step 7 of 9), 3 pending; kept: [...]" for messages.
struct CrashedTree {
  const Tree& tree;
  bool whole;
  std::string description;
};

// Visits each distinct tree that a crash of `trace`, replayed over the durable tree `initial`,
// leaves as one of the models `kinds` allows (a tree that two of them allow once), among the
// crash points and states `sampling` picks, until `visit` answers false; counts them in *result.
// False, with the reason in *error and nothing visited, when the trace does not replay over
// `initial`.
bool forEachCrash(const Trace& trace, const Tree& initial, std::initializer_list<Model> kinds,
                  const Sampling& sampling,
                  const std::function<bool(const CrashedTree& crash)>& visit, ReplayResult* result,
                  std::string* error);

// Counts a violation `wrong` (nothing when empty) of `crash` in *result, keeping the first few.
void noteViolation(const CrashedTree& crash, const std::string& wrong, ReplayResult* result);

// Crashes `trace`, replayed over the durable tree `initial`, as the models `kinds` allow, and
// checks each crash state; with `recovery`, each state that passes is then recovered and checked
// again. A trace that does not replay over `initial` is reported as a violation.
ReplayResult replayCrashes(const Trace& trace, const Tree& initial,
                           std::initializer_list<Model> kinds, const CrashCheck& check,
                           const Sampling& sampling = {}, const CrashRecovery* recovery = nullptr);
inline ReplayResult replayCrashes(const Trace& trace, const Tree& initial, Model kind,
                                  const CrashCheck& check, const Sampling& sampling = {},
                                  const CrashRecovery* recovery = nullptr) {
  return replayCrashes(trace, initial, {kind}, check, sampling, recovery);
}

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_CRASHREPLAY_H
