#include "crashReplay.h"

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "persistenceModel.h"
#include "scratchTree.h"

namespace vellum_test {

namespace {

constexpr std::size_t kViolationsShown = 5;

// `count` of the numbers below `limit`, all when count is 0 or not less; `keep` always in.
std::vector<std::size_t> pick(std::size_t limit, std::size_t count, std::size_t keep,
                              std::mt19937& random) {
  std::vector<std::size_t> all(limit);
  for (std::size_t i = 0; i < limit; ++i) all[i] = i;
  if (count == 0 || count >= limit) return all;
  std::swap(all[keep], all[0]);
  std::shuffle(all.begin() + 1, all.end(), random);
  all.resize(count);
  std::sort(all.begin(), all.end());
  return all;
}

// "3 of 7 pending kept, 1 garbage: remove a/b, ..." naming the steps kept.
std::string describeState(const PersistenceModel& model, std::size_t prefix,
                          const CrashState& state) {
  const std::vector<std::size_t> pending = model.pending(prefix);
  std::string kept;
  std::string torn;
  for (std::size_t k = 0; k < state.size(); ++k) {
    std::string& list = state[k] == Fate::kKept ? kept : torn;
    if (state[k] != Fate::kDropped)
      list += (list.empty() ? "" : ", ") + model.step(pending[k]).what;
  }
  return std::to_string(state.size()) + " pending; kept: [" + kept + "]; zeroed or garbage: [" +
         torn + "]";
}

}  // namespace

bool forEachCrash(const Trace& trace, const Tree& initial, std::initializer_list<Model> kinds,
                  const Sampling& sampling,
                  const std::function<bool(const CrashedTree& crash)>& visit, ReplayResult* result,
                  std::string* error) {
  const PersistenceModel model(trace, initial);
  if (!model.error().empty()) {
    *error = model.error();
    return false;
  }
  std::mt19937 random(sampling.seed);
  std::set<std::pair<bool, Tree>> seen;
  const std::size_t points = model.stepCount() + 1;
  const std::size_t first =
      sampling.fromOperation < trace.size() ? model.firstStepOf(sampling.fromOperation) : 0;
  for (const Model kind : kinds) {
    for (const std::size_t prefix : pick(points, sampling.crashPoints, points - 1, random)) {
      if (prefix < first) continue;
      ++result->crashPoints;
      const bool whole = prefix == model.stepCount();
      std::vector<CrashState> states = crashStates(model, prefix, kind);
      for (const std::size_t s : pick(states.size(), sampling.statesPerPoint, 0, random)) {
        ++result->states;
        Tree survivor = model.survivor(prefix, states[s]);
        if (!seen.emplace(whole, survivor).second) continue;
        ++result->checked;
        const std::string after = prefix == 0 ? std::string("before the first step")
                                              : "after " + model.step(prefix - 1).what;
        if (!visit({survivor, whole,
                    std::string(modelName(kind)) + " crash " + after + " (step " +
                        std::to_string(prefix) + " of " + std::to_string(model.stepCount()) +
                        "), " + describeState(model, prefix, states[s])})) {
          return true;
        }
      }
    }
  }
  return true;
}

void noteViolation(const CrashedTree& crash, const std::string& wrong, ReplayResult* result) {
  if (wrong.empty()) return;
  if (++result->violationCount > kViolationsShown) return;
  result->violations.push_back(crash.description + ": " + wrong);
}

ReplayResult replayCrashes(const Trace& trace, const Tree& initial,
                           std::initializer_list<Model> kinds, const CrashCheck& check,
                           const Sampling& sampling, const CrashRecovery* recovery) {
  ReplayResult result;
  ScratchTree scratch;
  const auto visit = [&](const CrashedTree& crash) {
    std::string wrong = check(scratch.materialise(crash.tree), crash.whole);
    if (wrong.empty() && recovery != nullptr) {
      recovery->run(scratch.root());
      wrong = recovery->check(scratch.reread(), crash.whole);
      if (!wrong.empty()) wrong = "after recovery, " + wrong;
    }
    noteViolation(crash, wrong, &result);
    return !sampling.untilViolation || wrong.empty();
  };
  std::string error;
  if (!forEachCrash(trace, initial, kinds, sampling, visit, &result, &error)) {
    result.violationCount = 1;
    result.violations.push_back(error);
  }
  return result;
}

}  // namespace vellum_test
