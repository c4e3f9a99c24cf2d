#include "systemFaults.h"

#include <winport/errors.h>

namespace vellum_test {
namespace {

using namespace winport;

struct CallErrors {
  Call call;
  const char* name;
  std::vector<DWORD> errors;
};

// What each call can report on a full or failing disk, or when refused. CloseHandle and FindClose
// are left out: the system closes a valid handle whatever it reports, and the library forgets
// the handle either way, while the seam's failed close would keep it open.
const std::vector<CallErrors>& callErrors() {
  static const std::vector<CallErrors> table = {
      {Call::CreateFileW,
       "CreateFileW",
       {ERROR_DISK_FULL, ERROR_IO_DEVICE, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}},
      {Call::ReadFile, "ReadFile", {ERROR_IO_DEVICE}},
      {Call::WriteFile, "WriteFile", {ERROR_DISK_FULL, ERROR_IO_DEVICE}},
      {Call::SetFilePointer, "SetFilePointer", {ERROR_IO_DEVICE}},
      {Call::SetFilePointerEx, "SetFilePointerEx", {ERROR_IO_DEVICE}},
      {Call::SetEndOfFile, "SetEndOfFile", {ERROR_DISK_FULL, ERROR_IO_DEVICE}},
      {Call::FlushFileBuffers, "FlushFileBuffers", {ERROR_DISK_FULL, ERROR_IO_DEVICE}},
      {Call::GetFileSize, "GetFileSize", {ERROR_IO_DEVICE}},
      {Call::GetFileSizeEx, "GetFileSizeEx", {ERROR_IO_DEVICE}},
      {Call::GetFileInformationByHandle, "GetFileInformationByHandle", {ERROR_IO_DEVICE}},
      {Call::GetFileAttributesW, "GetFileAttributesW", {ERROR_ACCESS_DENIED, ERROR_IO_DEVICE}},
      {Call::GetFileAttributesExW, "GetFileAttributesExW", {ERROR_ACCESS_DENIED, ERROR_IO_DEVICE}},
      {Call::CreateDirectoryW,
       "CreateDirectoryW",
       {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_IO_DEVICE}},
      {Call::RemoveDirectoryW,
       "RemoveDirectoryW",
       {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_IO_DEVICE}},
      {Call::DeleteFileW,
       "DeleteFileW",
       {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_IO_DEVICE}},
      {Call::MoveFileExW,
       "MoveFileExW",
       {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, ERROR_IO_DEVICE,
        ERROR_ALREADY_EXISTS}},
      {Call::SHFileOperationW,
       "SHFileOperationW",
       {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_IO_DEVICE}},
      {Call::SetFileAttributesW, "SetFileAttributesW", {ERROR_ACCESS_DENIED, ERROR_IO_DEVICE}},
      {Call::FindFirstFileW, "FindFirstFileW", {ERROR_ACCESS_DENIED, ERROR_IO_DEVICE}},
      {Call::FindNextFileW, "FindNextFileW", {ERROR_IO_DEVICE}},
  };
  return table;
}

}  // namespace

CallCounts countCalls(const std::function<void()>& op) {
  testing::reset();
  op();
  const CallCounts counts = countedCalls();
  testing::reset();
  return counts;
}

CallCounts countedCalls() {
  CallCounts counts{};
  for (const CallErrors& entry : callErrors()) {
    counts[static_cast<std::size_t>(entry.call)] = testing::callCount(entry.call);
  }
  return counts;
}

std::vector<CallFault> faultsFor(const CallCounts& counts) {
  std::vector<CallFault> faults;
  for (const CallErrors& entry : callErrors()) {
    for (unsigned long nth = 1; nth <= counts[static_cast<std::size_t>(entry.call)]; ++nth) {
      for (DWORD error : entry.errors) faults.push_back({entry.call, nth, error});
    }
  }
  return faults;
}

void inject(const CallFault& fault) {
  testing::reset();
  testing::failNthCall(fault.call, fault.nth, fault.error);
}

std::string describe(const CallFault& fault) {
  for (const CallErrors& entry : callErrors()) {
    if (entry.call == fault.call) {
      return std::string(entry.name) + " #" + std::to_string(fault.nth) + " failing with " +
             std::to_string(fault.error);
    }
  }
  return "an unknown call";
}

}  // namespace vellum_test
