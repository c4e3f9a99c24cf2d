// A trace of the file-system operations a piece of code made, in the order it made them, each
// one that succeeded. Paths are relative to the root of one drive, with '/' between names.
#ifndef TESTS_RELIABILITY_FILESYSTEMTRACE_H
#define TESTS_RELIABILITY_FILESYSTEMTRACE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellum_test {

enum class OpKind {
  kCreate,           // opens `path` as open file `file`, making the file when it is missing
  kWrite,            // writes `bytes` at `offset` through `file`
  kSetSize,          // sets the size of `file` to `offset`
  kFlushFile,        // flushes `file`
  kFlushFolder,      // flushes the folder `path` ("" is the drive's root)
  kFlushAll,         // flushes the whole file system
  kCreateDirectory,  // makes the folder `path`
  kMove,             // moves `path` to `target`
  kDelete,           // deletes the file `path`
  kRemoveDirectory,  // removes the empty folder `path`
  kRemoveTree,       // removes `path` with everything below it
};

struct TraceOp {
  OpKind kind = OpKind::kCreate;
  std::string path;
  std::string target;
  unsigned file = 0;         // the open file: a number of the trace's own, never reused
  std::uint64_t offset = 0;  // where a write starts; the size a set size gives
  std::string bytes;
  bool truncate = false;         // a create empties a file that exists
  bool writeThrough = false;     // a move is durable once it returns
  bool replaceExisting = false;  // a move takes the place of a file under `target`

  static TraceOp create(std::string path, unsigned file, bool truncate = true);
  static TraceOp write(unsigned file, std::uint64_t offset, std::string bytes);
  static TraceOp setSize(unsigned file, std::uint64_t size);
  static TraceOp flushFile(unsigned file);
  static TraceOp flushFolder(std::string path);
  static TraceOp flushAll();
  static TraceOp createDirectory(std::string path);
  static TraceOp move(std::string from, std::string to, bool writeThrough = false,
                      bool replaceExisting = false);
  static TraceOp remove(std::string path);
  static TraceOp removeDirectory(std::string path);
  static TraceOp removeTree(std::string path);
};

using Trace = std::vector<TraceOp>;

// `trace` with the durability of its step `i` taken away: a flush left out, a write-through move
// made plain. Nothing when that step makes nothing durable.
std::optional<Trace> withoutDurableStep(const Trace& trace, std::size_t i);

// "move a/b -> a/c (write-through)", for messages.
std::string describe(const TraceOp& op);

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_FILESYSTEMTRACE_H
