// The process-wide table of open files behind the opaque HANDLE values that CreateFileW gives
// out. Values are never 0 or all bits set, and are not reused, so a stale value stays invalid.
#ifndef WINPORT_POSIX_HANDLES_H
#define WINPORT_POSIX_HANDLES_H

#include <winport/types.h>

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "descriptor.h"

namespace winport {

// Which file a descriptor or path reaches, whatever name it was reached by.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

struct OpenFile {
  Descriptor fd;
  DWORD access = 0;  // generic rights expanded to the specific ones
  DWORD share = 0;
  bool overlapped = false;
  bool deleteOnClose = false;
  bool directory = false;  // opened with FILE_FLAG_BACKUP_SEMANTICS; no data to transfer
  // Opened as a symbolic link itself (FILE_FLAG_OPEN_REPARSE_POINT): no data to transfer, and
  // `directory` when the link leads to a directory.
  bool link = false;
  // A directory held without delete sharing, which keeps its name (see heldDirectories.h).
  bool holdsName = false;
  FileIdentity identity;
  std::string path;  // the POSIX path, kept current when the file is moved
  // Set by a write through this handle; taken back when the file's write-back is started.
  std::atomic<bool> unwritten{false};
  // Set when the handle is closed, while transfers that found it may still hold the entry.
  std::atomic<bool> closed{false};

  // A directory or a link has no data to transfer, size or flush.
  bool holdsData() const { return !directory && !link; }
};

using OpenFilePtr = std::shared_ptr<OpenFile>;

namespace handles {

// Holds the table's lock. Calls that check the table and then act on the file system hold one
// guard across both, so no other thread's open can come between.
class Guard {
 public:
  Guard();

 private:
  std::unique_lock<std::mutex> lock_;
};

// Makes room for one more entry, so that the next insert() cannot fail.
void reserve(const Guard&);

// Enters the file and returns its new handle value. Allocates nothing after reserve().
HANDLE insert(const Guard&, OpenFilePtr file);

// Whether some open handle holds its directory's name (OpenFile::holdsName). Takes no lock.
bool anyHoldsName();

// A handle value that no entry of the table has or will have, for objects that live in a table
// of their own (the searches), so that no value names two objects.
HANDLE newValue(const Guard&);

// Takes the handle's entry out of the table; null for an unknown or closed handle.
OpenFilePtr remove(const Guard&, HANDLE handle);

// Every open entry, by handle value: in the order the handles were given out.
using Entries = std::map<HANDLE, OpenFilePtr>;
const Entries& entries(const Guard&);

// The entry of an open handle, or null. The entry stays usable (its descriptor open) as long
// as the pointer is held, even if the handle is closed meanwhile. Takes the lock only for a
// handle that the calling thread has not used lately, so that threads using their own handles
// do not wait for one another.
OpenFilePtr find(HANDLE handle);

}  // namespace handles
}  // namespace winport

#endif  // WINPORT_POSIX_HANDLES_H
