// What of a trace of file-system operations a crash can keep. The trace is taken apart into
// steps, each one change of names (metadata) or of one file's bytes or size (data), replayed
// over a durable starting tree. A step is durable once something made it so: a file's flush
// its earlier data steps, a folder's flush the earlier changes of that folder's entries (a move
// needs both its folders flushed), a write-through move itself, a flush of everything all
// earlier steps. Every other step before a crash is pending: the crash may keep or lose it.
#ifndef TESTS_RELIABILITY_PERSISTENCEMODEL_H
#define TESTS_RELIABILITY_PERSISTENCEMODEL_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fileSystemImage.h"
#include "fileSystemTrace.h"
#include "treeSnapshot.h"

namespace vellum_test {

// What a crash did to one pending step.
enum class Fate : unsigned char {
  kDropped,  // as if never made
  kKept,     // made as traced
  kZeroed,   // a write: its bytes came out as zeros
  kGarbage,  // a write: its bytes came out as other bytes
};

// One fate per pending step of a crash point, in the order of the steps.
using CrashState = std::vector<Fate>;

class PersistenceModel {
 public:
  using Node = FileSystemImage::Node;
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

  struct Change {
    bool link;  // enters `node` under `name` in `folder`; otherwise removes that entry
    Node folder;
    std::string name;
    Node node;
  };

  struct Step {
    enum class Kind { kFlush, kMetadata, kData };
    Step(Kind kind, std::string what) : kind(kind), what(std::move(what)) {}

    Kind kind;
    std::string what;                    // the trace operation it comes from, for messages
    std::vector<Change> changes;         // metadata: made together or not at all
    std::vector<Node> folders;           // metadata: the folders whose entries it changes
    Node file = FileSystemImage::kNone;  // data: the file written or sized
    bool resize = false;                 // data: sets the size to `offset` instead of writing
    std::uint64_t offset = 0;
    std::string bytes;
    std::size_t durableAt = kNever;  // the step that made it durable (it may be itself)
    // Earlier steps that must have reached the disk for this one to have: the change that
    // gave a name this step removes, or that freed the name this step gives.
    std::vector<std::size_t> needs;
  };

  // The trace replayed over `initial`; when some operation cannot be replayed (a missing
  // source, a name taken), error() says which and the model has the steps before it.
  PersistenceModel(const Trace& trace, const Tree& initial);

  const std::string& error() const { return error_; }
  std::size_t stepCount() const { return steps_.size(); }
  const Step& step(std::size_t index) const { return steps_[index]; }

  // Whether step `index` is durable for a crash after the first `prefix` steps.
  bool durable(std::size_t index, std::size_t prefix) const {
    return steps_[index].durableAt < prefix;
  }
  // The first step that operation `op` of the trace became (a flush: its one step).
  std::size_t firstStepOf(std::size_t op) const { return firstStep_[op]; }
  // Whether the flush `index` made some step durable, or nearer to it (a move, one of its two
  // folders).
  bool makesDurable(std::size_t index) const {
    return index < effective_.size() && effective_[index];
  }

  // The steps before `prefix` that are neither flushes nor durable, in order.
  std::vector<std::size_t> pending(std::size_t prefix) const;

  // The tree a crash after the first `prefix` steps leaves when the pending steps met `state`.
  Tree survivor(std::size_t prefix, const CrashState& state) const;

 private:
  void replay(const TraceOp& op);
  void resolveCreate(const TraceOp& op);
  void resolveMove(const TraceOp& op);
  void resolveRemoval(const TraceOp& op, bool wantFolder);
  void resolveTree(Node folder, const std::string& name, Node node, const std::string& path);
  void flushData(Node file);
  void flushFolder(Node folder);
  void flushAll();
  std::size_t addMetadata(const std::string& what, std::vector<Change> changes, bool replacing);
  void addData(Step step);
  void apply(const Step& step, Fate fate, FileSystemImage& image) const;

  Node newNode(bool folder);

  FileSystemImage start_;  // the durable tree, holding every node the trace makes
  FileSystemImage live_;   // the tree as the trace leaves it, while it is taken apart
  // The last step that gave, and the last that removed, each name of each folder.
  std::map<std::pair<Node, std::string>, std::size_t> lastLinked_;
  std::map<std::pair<Node, std::string>, std::size_t> lastUnlinked_;
  std::vector<Node> openFiles_;  // by trace file number
  std::vector<Step> steps_;
  std::vector<std::size_t> firstStep_;  // by operation
  std::vector<bool> effective_;         // by step: a flush that made a difference
  std::string error_;
};

// The operations of `trace`, replayed over `initial`, whose durability a crash can miss: each
// write-through move, and each flush that makes a step durable that no flush after it would
// before the trace's next change (the second of two flushes of a folder in a row, or the flush
// of a folder in which nothing changed, makes nothing durable that a crash could tell).
std::vector<std::size_t> durableOperations(const Trace& trace, const Tree& initial);

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_PERSISTENCEMODEL_H
