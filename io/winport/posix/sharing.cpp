#include "sharing.h"

#include <winport/fileapi.h>

#include "posixCalls.h"
#include "winPath.h"

namespace winport {
namespace {

constexpr DWORD kReadClass = FILE_READ_DATA;
constexpr DWORD kWriteClass = FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The share bits that an opener with `access` needs every other opener to grant.
DWORD sharesNeeded(DWORD access) {
  DWORD needed = 0;
  if (access & kReadClass) needed |= FILE_SHARE_READ;
  if (access & kWriteClass) needed |= FILE_SHARE_WRITE;
  if (access & DELETE) needed |= FILE_SHARE_DELETE;
  return needed;
}

// Handles without data access neither block nor are blocked.
bool compatible(DWORD accessA, DWORD shareA, DWORD accessB, DWORD shareB) {
  if (sharesNeeded(accessA) == 0 || sharesNeeded(accessB) == 0) return true;
  return (sharesNeeded(accessA) & ~shareB) == 0 && (sharesNeeded(accessB) & ~shareA) == 0;
}

}  // namespace

DWORD expandAccess(DWORD access) {
  if (access & GENERIC_READ) access |= FILE_READ_DATA | FILE_READ_ATTRIBUTES;
  if (access & GENERIC_WRITE) access |= kWriteClass | FILE_WRITE_ATTRIBUTES;
  return access & ~(GENERIC_READ | GENERIC_WRITE);
}

bool readsData(DWORD access) { return (access & kReadClass) != 0; }

bool writesData(DWORD access) { return (access & kWriteClass) != 0; }

bool sharingConflict(const handles::Guard& guard, const FileIdentity& identity, DWORD access,
                     DWORD share) {
  for (const auto& entry : handles::entries(guard)) {
    const OpenFile& file = *entry.second;
    if (file.identity == identity && !compatible(file.access, file.share, access, share)) {
      return true;
    }
  }
  return false;
}

bool keepsFromDeletion(DWORD access, DWORD share) {
  return !compatible(access, share, DELETE, kShareAll);
}

bool deleteBlocked(const handles::Guard& guard, const FileIdentity& identity) {
  return sharingConflict(guard, identity, DELETE, kShareAll);
}

bool anyDeleteBlocked(const handles::Guard& guard) {
  for (const auto& entry : handles::entries(guard)) {
    const OpenFile& file = *entry.second;
    if (keepsFromDeletion(file.access, file.share)) return true;
  }
  return false;
}

std::vector<FileIdentity> filesBlockingDeletion(const handles::Guard& guard) {
  std::vector<FileIdentity> files;
  for (const auto& entry : handles::entries(guard)) {
    const OpenFile& file = *entry.second;
    if (keepsFromDeletion(file.access, file.share)) files.push_back(file.identity);
  }
  return files;
}

bool holdsOpenFilesBelow(const handles::Guard& guard, const std::string& posixDir) {
  for (const auto& entry : handles::entries(guard)) {
    if (isBelow(entry.second->path, posixDir)) return true;
  }
  return false;
}

bool currentDirectoryWithin(const std::string& posixDir) {
  return isWithin(sys::getcwd(), posixDir);
}

OpenFile* anotherOpen(const handles::Guard& guard, const FileIdentity& identity) {
  for (const auto& entry : handles::entries(guard)) {
    if (entry.second->identity == identity) return entry.second.get();
  }
  return nullptr;
}

}  // namespace winport
