// The write-back of data written through handles: started early, so that a flush finds little
// left to write. Starting it changes no result of any call; only a flush makes data durable.
#ifndef WINPORT_POSIX_WRITEBACK_H
#define WINPORT_POSIX_WRITEBACK_H

#include "handles.h"

namespace winport {

// Notes that data was written through `file` and has not been handed to the disk yet.
void noteWritten(OpenFile& file);

// Takes back the note of `file`; true when it had one. The caller then writes the data itself.
bool takeWritten(OpenFile& file);

// Starts, without waiting for it, the write-back of every other open handle's unwritten data,
// so that the flushes after `flushing`'s find their data on its way to the disk, and the
// record of where it lies goes to the disk with the first of them. Allocates nothing, and
// holds the handle table's lock only to look, never across a system call.
void startWriteBackOfOthers(const OpenFile& flushing);

}  // namespace winport

#endif  // WINPORT_POSIX_WRITEBACK_H
