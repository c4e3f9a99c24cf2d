#include "crashStates.h"

#include <map>

namespace vellum_test {

namespace {

using Step = PersistenceModel::Step;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The pending steps of one crash point, with where each stands among them.
class PendingSteps {
 public:
  PendingSteps(const PersistenceModel& model, std::size_t prefix)
      : model_(model), steps_(model.pending(prefix)), position_(prefix, kNone) {
    for (std::size_t k = 0; k < steps_.size(); ++k) position_[steps_[k]] = k;
    mustKeep_.assign(steps_.size(), false);
    for (std::size_t i = 0; i < prefix; ++i) {
      if (model.step(i).kind != Step::Kind::kFlush && model.durable(i, prefix)) keepNeeds(i);
    }
  }

  std::size_t size() const { return steps_.size(); }
  const Step& step(std::size_t k) const { return model_.step(steps_[k]); }
  bool isWrite(std::size_t k) const { return step(k).kind == Step::Kind::kData && !step(k).resize; }

  // Nothing but what durable steps need.
  CrashState allDropped() const {
    CrashState state(size(), Fate::kDropped);
    for (std::size_t k = 0; k < size(); ++k) {
      if (mustKeep_[k]) state[k] = Fate::kKept;
    }
    return state;
  }
  CrashState allKept() const { return CrashState(size(), Fate::kKept); }

  // Keeps the k-th pending step and whatever it needs.
  void keepWithNeeds(CrashState& state, std::size_t k) const {
    state[k] = Fate::kKept;
    for (std::size_t need : step(k).needs) {
      const std::size_t at = position_[need];
      if (at != kNone && state[at] == Fate::kDropped) keepWithNeeds(state, at);
    }
  }

  // Drops the k-th pending step and every later one that needs a dropped step; false when a
  // durable step needs it, so that it cannot be dropped.
  bool dropWithDependents(CrashState& state, std::size_t k) const {
    if (mustKeep_[k]) return false;
    state[k] = Fate::kDropped;
    for (std::size_t j = k + 1; j < size(); ++j) {
      for (std::size_t need : step(j).needs) {
        const std::size_t at = position_[need];
        if (at != kNone && state[at] == Fate::kDropped) state[j] = Fate::kDropped;
      }
    }
    return true;
  }

  // How many pending metadata steps come before the last durable metadata step: a journal
  // that made that step durable made them durable too.
  std::size_t metadataBeforeDurable(std::size_t prefix) const {
    std::size_t last = kNone;
    for (std::size_t i = 0; i < prefix; ++i) {
      if (model_.step(i).kind == Step::Kind::kMetadata && model_.durable(i, prefix)) last = i;
    }
    std::size_t count = 0;
    for (std::size_t k = 0; k < size() && last != kNone && steps_[k] < last; ++k) {
      if (step(k).kind == Step::Kind::kMetadata) ++count;
    }
    return count;
  }

 private:
  void keepNeeds(std::size_t index) {
    for (std::size_t need : model_.step(index).needs) {
      const std::size_t at = position_[need];
      if (at == kNone || mustKeep_[at]) continue;
      mustKeep_[at] = true;
      keepNeeds(need);
    }
  }

  const PersistenceModel& model_;
  std::vector<std::size_t> steps_;
  std::vector<std::size_t> position_;  // by step index: its place among the pending steps
  std::vector<bool> mustKeep_;
};

std::vector<CrashState> weakStates(const PendingSteps& pending) {
  std::vector<CrashState> states = {pending.allDropped(), pending.allKept()};
  for (std::size_t k = 0; k < pending.size(); ++k) {
    CrashState alone = pending.allDropped();
    pending.keepWithNeeds(alone, k);
    states.push_back(alone);
    CrashState allBut = pending.allKept();
    if (pending.dropWithDependents(allBut, k)) states.push_back(allBut);
    if (!pending.isWrite(k)) continue;
    for (CrashState state : {pending.allKept(), pending.allDropped()}) {
      state[k] = Fate::kGarbage;
      states.push_back(state);
    }
  }
  return states;
}

std::vector<CrashState> journaledStates(const PendingSteps& pending, std::size_t prefix) {
  std::vector<std::size_t> metadata;
  std::map<FileSystemImage::Node, std::vector<std::size_t>> dataByFile;
  for (std::size_t k = 0; k < pending.size(); ++k) {
    if (pending.step(k).kind == Step::Kind::kMetadata) {
      metadata.push_back(k);
    } else {
      dataByFile[pending.step(k).file].push_back(k);
    }
  }
  // The first `count` pending metadata steps kept, every data step meeting `data`.
  const auto state = [&](std::size_t count, Fate data) {
    CrashState fates(pending.size(), data);
    for (std::size_t m = 0; m < metadata.size(); ++m) {
      fates[metadata[m]] = m < count ? Fate::kKept : Fate::kDropped;
    }
    return fates;
  };
  const std::size_t least = pending.metadataBeforeDurable(prefix);
  std::vector<CrashState> states;
  for (std::size_t count = least; count <= metadata.size(); ++count) {
    states.push_back(state(count, Fate::kDropped));
    states.push_back(state(count, Fate::kKept));
  }
  for (const auto& entry : dataByFile) {
    const std::vector<std::size_t>& steps = entry.second;
    const auto with = [&](CrashState fates, std::size_t keptWrites, Fate rest) {
      for (std::size_t w = 0; w < steps.size(); ++w)
        fates[steps[w]] = w < keptWrites ? Fate::kKept : rest;
      return fates;
    };
    const CrashState allMetadata = state(metadata.size(), Fate::kKept);
    for (std::size_t torn = 0; torn < steps.size(); ++torn) {
      states.push_back(with(allMetadata, torn, Fate::kDropped));
    }
    states.push_back(with(allMetadata, 0, Fate::kZeroed));
    const CrashState leastMetadata = state(least, Fate::kDropped);
    states.push_back(with(leastMetadata, steps.size(), Fate::kKept));
    states.push_back(with(leastMetadata, 0, Fate::kZeroed));
  }
  return states;
}

}  // namespace

const char* modelName(Model model) { return model == Model::kJournaled ? "journaled" : "weak"; }

std::vector<CrashState> crashStates(const PersistenceModel& model, std::size_t prefix, Model kind) {
  const PendingSteps pending(model, prefix);
  return kind == Model::kWeak ? weakStates(pending) : journaledStates(pending, prefix);
}

}  // namespace vellum_test
