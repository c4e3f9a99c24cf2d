// vellum::OwnedHandle: sole owner of one Win32 file handle.
#ifndef HTMLWRITER_OWNEDHANDLE_H
#define HTMLWRITER_OWNEDHANDLE_H

#include <htmlwriter/export.h>

namespace vellum {

// Holds null, INVALID_HANDLE_VALUE or an open handle, and closes an open one when it is
// replaced or destroyed. Null and INVALID_HANDLE_VALUE are never passed to the system.
class VELLUM_API OwnedHandle {
 public:
  OwnedHandle() = default;
  ~OwnedHandle();
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  // The held value, whatever it is; ownership stays here.
  void* get() const { return handle_; }
  // True when the value is neither null nor INVALID_HANDLE_VALUE.
  bool isValid() const;
  // Closes an open handle and sets the value to null, reporting whether the system closed it;
  // on null or INVALID_HANDLE_VALUE reports false and changes nothing.
  bool close();
  // Closes the held handle (as close), then holds `handle`; the value already held stays as it
  // is, open.
  void set(void* handle);
  // Returns the value and forgets it without closing anything: the caller owns it now.
  void* take();

 private:
  void* handle_ = nullptr;
};

}  // namespace vellum

#endif  // HTMLWRITER_OWNEDHANDLE_H
