#include <htmlwriter/ownedHandle.h>

#include <winport/fileapi.h>

using namespace winport;

namespace vellum {

OwnedHandle::~OwnedHandle() { close(); }

bool OwnedHandle::isValid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

bool OwnedHandle::close() {
  if (!isValid()) return false;
  const bool closed = winport::CloseHandle(handle_) != FALSE;
  handle_ = nullptr;
  return closed;
}

void OwnedHandle::set(void* handle) {
  if (handle == handle_) return;
  close();
  handle_ = handle;
}

void* OwnedHandle::take() {
  void* handle = handle_;
  handle_ = nullptr;
  return handle;
}

}  // namespace vellum
