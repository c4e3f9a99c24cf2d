#include "persistenceModel.h"

#include <algorithm>
#include <utility>

namespace vellum_test {

namespace {

constexpr char kGarbageByte = '\xA5';

}  // namespace

PersistenceModel::PersistenceModel(const Trace& trace, const Tree& initial)
    : start_(initial), live_(initial) {
  for (std::size_t i = 0; i < trace.size() && error_.empty(); ++i) {
    firstStep_.push_back(steps_.size());
    replay(trace[i]);
    if (!error_.empty()) {
      error_ = "operation " + std::to_string(i) + " (" + describe(trace[i]) +
               ") does not replay: " + error_;
    }
  }
}

std::vector<std::size_t> PersistenceModel::pending(std::size_t prefix) const {
  std::vector<std::size_t> steps;
  for (std::size_t i = 0; i < prefix; ++i) {
    if (steps_[i].kind != Step::Kind::kFlush && !durable(i, prefix)) steps.push_back(i);
  }
  return steps;
}

Tree PersistenceModel::survivor(std::size_t prefix, const CrashState& state) const {
  FileSystemImage image = start_;
  std::size_t next = 0;
  for (std::size_t i = 0; i < prefix; ++i) {
    const Step& step = steps_[i];
    if (step.kind == Step::Kind::kFlush) continue;
    const Fate fate = durable(i, prefix) ? Fate::kKept : state.at(next++);
    apply(step, fate, image);
  }
  return image.tree();
}

void PersistenceModel::apply(const Step& step, Fate fate, FileSystemImage& image) const {
  if (fate == Fate::kDropped) return;
  if (step.kind == Step::Kind::kMetadata) {
    for (const Change& change : step.changes) {
      if (change.link) {
        image.link(change.folder, change.name, change.node);
      } else {
        image.unlink(change.folder, change.name, change.node);
      }
    }
    return;
  }
  std::string& data = image.data(step.file);
  if (step.resize) {
    data.resize(step.offset);
    return;
  }
  const std::size_t end = step.offset + step.bytes.size();
  if (data.size() < end) data.resize(end);
  const char fill = fate == Fate::kZeroed ? '\0' : kGarbageByte;
  for (std::size_t i = 0; i < step.bytes.size(); ++i) {
    data[step.offset + i] = fate == Fate::kKept ? step.bytes[i] : fill;
  }
}

void PersistenceModel::replay(const TraceOp& op) {
  const auto openFile = [&]() -> Node {
    if (op.file < openFiles_.size() && openFiles_[op.file] != FileSystemImage::kNone) {
      return openFiles_[op.file];
    }
    error_ = "file #" + std::to_string(op.file) + " is not open";
    return FileSystemImage::kNone;
  };
  switch (op.kind) {
    case OpKind::kCreate:
      return resolveCreate(op);
    case OpKind::kWrite:
    case OpKind::kSetSize: {
      Step step(Step::Kind::kData, describe(op));
      step.file = openFile();
      step.resize = op.kind == OpKind::kSetSize;
      step.offset = op.offset;
      step.bytes = op.bytes;
      if (step.file != FileSystemImage::kNone) addData(std::move(step));
      return;
    }
    case OpKind::kFlushFile: {
      const Node file = openFile();
      if (file == FileSystemImage::kNone) return;
      steps_.push_back(Step(Step::Kind::kFlush, describe(op)));
      return flushData(file);
    }
    case OpKind::kFlushFolder: {
      const Node folder = live_.find(op.path);
      if (folder == FileSystemImage::kNone || !live_.isFolder(folder)) {
        error_ = "no such folder";
        return;
      }
      steps_.push_back(Step(Step::Kind::kFlush, describe(op)));
      return flushFolder(folder);
    }
    case OpKind::kFlushAll:
      steps_.push_back(Step(Step::Kind::kFlush, describe(op)));
      return flushAll();
    case OpKind::kCreateDirectory: {
      const auto [parent, name] = live_.parentOf(op.path);
      if (parent == FileSystemImage::kNone || live_.find(op.path) != FileSystemImage::kNone) {
        error_ = "no parent folder, or the name is taken";
        return;
      }
      addMetadata(describe(op), {{true, parent, name, newNode(true)}}, false);
      return;
    }
    case OpKind::kMove:
      return resolveMove(op);
    case OpKind::kDelete:
      return resolveRemoval(op, false);
    case OpKind::kRemoveDirectory:
      return resolveRemoval(op, true);
    case OpKind::kRemoveTree: {
      const auto [parent, name] = live_.parentOf(op.path);
      const Node node = live_.find(op.path);
      if (node == FileSystemImage::kNone) {
        error_ = "nothing to remove";
        return;
      }
      return resolveTree(parent, name, node, op.path);
    }
  }
}

void PersistenceModel::resolveCreate(const TraceOp& op) {
  Node node = live_.find(op.path);
  if (node == FileSystemImage::kNone) {
    const auto [parent, name] = live_.parentOf(op.path);
    if (parent == FileSystemImage::kNone) {
      error_ = "no parent folder";
      return;
    }
    node = newNode(false);
    addMetadata(describe(op), {{true, parent, name, node}}, false);
  } else if (live_.isFolder(node)) {
    error_ = "a folder has that name";
    return;
  } else if (op.truncate) {
    Step step(Step::Kind::kData, describe(op));
    step.file = node;
    step.resize = true;
    addData(std::move(step));
  }
  if (openFiles_.size() <= op.file) openFiles_.resize(op.file + 1, FileSystemImage::kNone);
  openFiles_[op.file] = node;
}

void PersistenceModel::resolveMove(const TraceOp& op) {
  const auto [from, fromName] = live_.parentOf(op.path);
  const auto [to, toName] = live_.parentOf(op.target);
  const Node node = live_.find(op.path);
  const Node taken = live_.find(op.target);
  if (node == FileSystemImage::kNone || to == FileSystemImage::kNone) {
    error_ = "no source, or no destination folder";
    return;
  }
  const bool replacing = taken != FileSystemImage::kNone;
  if (replacing && (!op.replaceExisting || live_.isFolder(taken) || live_.isFolder(node))) {
    error_ = "the destination is taken";
    return;
  }
  const std::size_t index = addMetadata(
      describe(op), {{false, from, fromName, node}, {true, to, toName, node}}, replacing);
  if (op.writeThrough) steps_[index].durableAt = index;
}

void PersistenceModel::resolveRemoval(const TraceOp& op, bool wantFolder) {
  const auto [parent, name] = live_.parentOf(op.path);
  const Node node = live_.find(op.path);
  if (node == FileSystemImage::kNone || live_.isFolder(node) != wantFolder ||
      (wantFolder && !live_.entries(node).empty())) {
    error_ = "no such file, or a folder that is not empty";
    return;
  }
  addMetadata(describe(op), {{false, parent, name, node}}, false);
}

// Files before folders, each folder after its contents, in the order of the names.
void PersistenceModel::resolveTree(Node folder, const std::string& name, Node node,
                                   const std::string& path) {
  if (live_.isFolder(node)) {
    const std::map<std::string, Node> entries = live_.entries(node);
    for (const auto& [childName, child] : entries) {
      if (!live_.isFolder(child)) resolveTree(node, childName, child, path + "/" + childName);
    }
    for (const auto& [childName, child] : entries) {
      if (live_.isFolder(child)) resolveTree(node, childName, child, path + "/" + childName);
    }
  }
  addMetadata("remove " + path + " (tree removal)", {{false, folder, name, node}}, false);
}

void PersistenceModel::flushData(Node file) {
  const std::size_t flush = steps_.size() - 1;
  effective_.resize(steps_.size(), false);
  for (std::size_t i = 0; i < flush; ++i) {
    Step& step = steps_[i];
    if (step.kind == Step::Kind::kData && step.file == file && step.durableAt == kNever) {
      step.durableAt = flush;
      effective_[flush] = true;
    }
  }
}

void PersistenceModel::flushFolder(Node folder) {
  const std::size_t flush = steps_.size() - 1;
  effective_.resize(steps_.size(), false);
  for (std::size_t i = 0; i < flush; ++i) {
    Step& step = steps_[i];
    if (step.kind != Step::Kind::kMetadata || step.durableAt != kNever) continue;
    const auto flushed = std::remove(step.folders.begin(), step.folders.end(), folder);
    if (flushed == step.folders.end()) continue;
    step.folders.erase(flushed, step.folders.end());
    effective_[flush] = true;
    if (step.folders.empty()) step.durableAt = flush;
  }
}

void PersistenceModel::flushAll() {
  const std::size_t flush = steps_.size() - 1;
  effective_.resize(steps_.size(), false);
  for (std::size_t i = 0; i < flush; ++i) {
    if (steps_[i].durableAt != kNever) continue;
    steps_[i].durableAt = flush;
    effective_[flush] = true;
  }
}

std::size_t PersistenceModel::addMetadata(const std::string& what, std::vector<Change> changes,
                                          bool replacing) {
  const std::size_t index = steps_.size();
  Step step(Step::Kind::kMetadata, what);
  for (const Change& change : changes) {
    const std::pair<Node, std::string> key{change.folder, change.name};
    auto& before = change.link ? lastUnlinked_ : lastLinked_;
    const auto found = before.find(key);
    if (found != before.end() && !(change.link && replacing)) step.needs.push_back(found->second);
    (change.link ? lastLinked_ : lastUnlinked_)[key] = index;
    if (std::find(step.folders.begin(), step.folders.end(), change.folder) == step.folders.end()) {
      step.folders.push_back(change.folder);
    }
    if (change.link) {
      live_.link(change.folder, change.name, change.node);
    } else {
      live_.unlink(change.folder, change.name, change.node);
    }
  }
  step.changes = std::move(changes);
  steps_.push_back(std::move(step));
  return index;
}

void PersistenceModel::addData(Step step) {
  apply(step, Fate::kKept, live_);
  steps_.push_back(std::move(step));
}

PersistenceModel::Node PersistenceModel::newNode(bool folder) {
  if (folder) {
    start_.newFolder();
    return live_.newFolder();
  }
  start_.newFile();
  return live_.newFile();
}

namespace {

bool isFlush(const TraceOp& op) {
  return op.kind == OpKind::kFlushFile || op.kind == OpKind::kFlushFolder ||
         op.kind == OpKind::kFlushAll;
}

// A flush after operation `i`, before the next change, makes durable all that `i` does.
bool flushedAgain(const Trace& trace, std::size_t i) {
  const TraceOp& op = trace[i];
  for (std::size_t j = i + 1; j < trace.size() && isFlush(trace[j]); ++j) {
    const TraceOp& later = trace[j];
    if (later.kind == OpKind::kFlushAll ||
        (later.kind == op.kind && later.path == op.path && later.file == op.file)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::size_t> durableOperations(const Trace& trace, const Tree& initial) {
  const PersistenceModel model(trace, initial);
  std::vector<std::size_t> operations;
  for (std::size_t i = 0; i < trace.size() && model.error().empty(); ++i) {
    const TraceOp& op = trace[i];
    if ((op.kind == OpKind::kMove && op.writeThrough) ||
        (isFlush(op) && model.makesDurable(model.firstStepOf(i)) && !flushedAgain(trace, i))) {
      operations.push_back(i);
    }
  }
  return operations;
}

}  // namespace vellum_test
