#include "fileSystemTrace.h"

#include <utility>

namespace vellum_test {

namespace {

TraceOp blank(OpKind kind, std::string path = {}, std::string target = {}) {
  TraceOp op;
  op.kind = kind;
  op.path = std::move(path);
  op.target = std::move(target);
  return op;
}

}  // namespace

TraceOp TraceOp::create(std::string path, unsigned file, bool truncate) {
  TraceOp op = blank(OpKind::kCreate, std::move(path));
  op.file = file;
  op.truncate = truncate;
  return op;
}

TraceOp TraceOp::write(unsigned file, std::uint64_t offset, std::string bytes) {
  TraceOp op = blank(OpKind::kWrite);
  op.file = file;
  op.offset = offset;
  op.bytes = std::move(bytes);
  return op;
}

TraceOp TraceOp::setSize(unsigned file, std::uint64_t size) {
  TraceOp op = blank(OpKind::kSetSize);
  op.file = file;
  op.offset = size;
  return op;
}

TraceOp TraceOp::flushFile(unsigned file) {
  TraceOp op = blank(OpKind::kFlushFile);
  op.file = file;
  return op;
}

TraceOp TraceOp::flushFolder(std::string path) {
  return blank(OpKind::kFlushFolder, std::move(path));
}

TraceOp TraceOp::flushAll() { return blank(OpKind::kFlushAll); }

TraceOp TraceOp::createDirectory(std::string path) {
  return blank(OpKind::kCreateDirectory, std::move(path));
}

TraceOp TraceOp::move(std::string from, std::string to, bool writeThrough, bool replaceExisting) {
  TraceOp op = blank(OpKind::kMove, std::move(from), std::move(to));
  op.writeThrough = writeThrough;
  op.replaceExisting = replaceExisting;
  return op;
}

TraceOp TraceOp::remove(std::string path) { return blank(OpKind::kDelete, std::move(path)); }

TraceOp TraceOp::removeDirectory(std::string path) {
  return blank(OpKind::kRemoveDirectory, std::move(path));
}

TraceOp TraceOp::removeTree(std::string path) {
  return blank(OpKind::kRemoveTree, std::move(path));
}

std::optional<Trace> withoutDurableStep(const Trace& trace, std::size_t i) {
  const TraceOp& op = trace[i];
  Trace mutated = trace;
  if (op.kind == OpKind::kFlushFile || op.kind == OpKind::kFlushFolder) {
    mutated.erase(mutated.begin() + static_cast<std::ptrdiff_t>(i));
  } else if (op.kind == OpKind::kMove && op.writeThrough) {
    mutated[i].writeThrough = false;
  } else {
    return std::nullopt;
  }
  return mutated;
}

std::string describe(const TraceOp& op) {
  const std::string file = "#" + std::to_string(op.file);
  switch (op.kind) {
    case OpKind::kCreate:
      return "create " + op.path + " as " + file + (op.truncate ? " (truncating)" : "");
    case OpKind::kWrite:
      return "write " + std::to_string(op.bytes.size()) + " bytes at " + std::to_string(op.offset) +
             " to " + file;
    case OpKind::kSetSize:
      return "set size of " + file + " to " + std::to_string(op.offset);
    case OpKind::kFlushFile:
      return "flush " + file;
    case OpKind::kFlushFolder:
      return "flush folder " + (op.path.empty() ? std::string("(root)") : op.path);
    case OpKind::kFlushAll:
      return "flush everything";
    case OpKind::kCreateDirectory:
      return "create directory " + op.path;
    case OpKind::kMove:
      return "move " + op.path + " -> " + op.target + (op.writeThrough ? " (write-through)" : "") +
             (op.replaceExisting ? " (replacing)" : "");
    case OpKind::kDelete:
      return "delete " + op.path;
    case OpKind::kRemoveDirectory:
      return "remove directory " + op.path;
    case OpKind::kRemoveTree:
      return "remove tree " + op.path;
  }
  return "?";
}

}  // namespace vellum_test
