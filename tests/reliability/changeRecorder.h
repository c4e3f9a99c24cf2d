// Records, while it lives, the changes that winport's calls make to one drive: each call that
// succeeded, heard through the test seam, becomes an operation of a trace. Handles are
// numbered as the trace's open files; a directory's handle serves only to flush the directory.
#ifndef TESTS_RELIABILITY_CHANGERECORDER_H
#define TESTS_RELIABILITY_CHANGERECORDER_H

#include <map>
#include <string>

#include <winport/testing.h>
#include <winport/types.h>

#include "fileSystemTrace.h"

namespace vellum_test {

class ChangeRecorder {
 public:
  // Records the changes to the drive `letter`; calls on other paths are left out.
  explicit ChangeRecorder(char letter);
  ~ChangeRecorder();
  ChangeRecorder(const ChangeRecorder&) = delete;
  ChangeRecorder& operator=(const ChangeRecorder&) = delete;

  const Trace& trace() const { return trace_; }

 private:
  struct Opened {
    unsigned file;       // its number in the trace; 0 for a directory
    std::string folder;  // a directory's path
  };

  static void observe(const winport::testing::ChangeRecord& record, void* self);
  void add(const winport::testing::ChangeRecord& record);
  void addOpen(const winport::testing::ChangeRecord& record, const std::string& path);
  void addOnHandle(const winport::testing::ChangeRecord& record);
  // `name` relative to the drive's root, '/' between its names; false when it is elsewhere.
  bool onDrive(const unsigned short* name, std::string* path) const;

  char letter_;
  Trace trace_;
  std::map<winport::HANDLE, Opened> open_;
  unsigned nextFile_ = 1;
};

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_CHANGERECORDER_H
