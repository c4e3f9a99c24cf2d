// VXStream: a COM IStream over a file handle that it borrows.
//
// The stream copies the handle value it is made with and never closes it. It keeps no position
// of its own: reading, writing and seeking use the handle's file position, shared with every
// other user of the handle. Each Read and Write is one system call; nothing is buffered.
// Positions and sizes are 32-bit: the high halves of 64-bit arguments are ignored, except by
// SetSize, which refuses them. Transactions, region locks and cloning are not implemented. No
// exception leaves a method. The reference count starts at 1 and is not interlocked: one
// thread at a time.
//
// The stream cannot tell by itself that its handle was closed or replaced, and a handle value
// that was closed may name another file opened later. So whoever lets the handle go calls
// revoke() first: from then on the stream reaches no file. A File does so for the streams its
// stream() makes (see file.h).
#ifndef HTMLWRITER_FILESTREAM_H
#define HTMLWRITER_FILESTREAM_H

#include <algorithm>
#include <memory>
#include <new>

#include <winport/com.h>
#include <winport/errors.h>
#include <winport/fileapi.h>

namespace vellum {

// The library's trace sink for failed checks: a UTF-16 format, in which %S takes an 8-bit
// string, and its arguments. It writes nothing.
inline void vxTrace(const char16_t* /*format*/, ...) {}

}  // namespace vellum

// Ends the calling function through its `exit:` label when the HRESULT `hr` is a failure, after
// tracing the function's name (the `kFunctionName` string the function declares), this file
// and the line. For the stream's own bodies only: the end of this header takes it back, and a
// VX_CHECK that the includer defined before is kept as it was.
#pragma push_macro("VX_CHECK")
#undef VX_CHECK
#define VX_CHECK(hr)                                                                             \
  do {                                                                                           \
    if ((hr) < 0) {                                                                              \
      ::vellum::vxTrace(u"VX_CHECK goto exit : %S(%S@%d)\n", kFunctionName, __FILE__, __LINE__); \
      goto exit;                                                                                 \
    }                                                                                            \
  } while (0)

class VXStream final : public IStream {
 public:
  // A stream over `handle` holding one reference, which its maker owns.
  explicit VXStream(void* handle) : handle_(handle), references_(1) {}
  VXStream(const VXStream&) = delete;
  VXStream& operator=(const VXStream&) = delete;

  // Forgets the handle for good: from now on Read, Write, Seek, SetSize, CopyTo, Commit and
  // Stat reach no file and answer STG_E_REVERTED, leaving their out-parameters as their other
  // failures do (counts and totals of 0, *plibNewPosition untouched, the Stat record zeroed).
  // The references and the other methods work as before.
  void revoke() {
    handle_ = nullptr;
    revoked_ = true;
  }

  // IID_IStream and IID_IUnknown give this stream with a reference added; every other
  // interface, ISequentialStream included, gives null and E_NOINTERFACE. E_POINTER for a null
  // `ppv`.
  winport::HRESULT STDMETHODCALLTYPE QueryInterface(const winport::IID& riid, void** ppv) override {
    using namespace winport;
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IStream || riid == IID_IUnknown) {
      *ppv = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  // The new count.
  winport::ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

  // The new count; at 0 the stream is destroyed and the handle stays open.
  winport::ULONG STDMETHODCALLTYPE Release() override {
    const winport::ULONG references = --references_;
    if (references == 0) delete this;
    return references;
  }

  // Reads up to `cb` bytes at the position. *pcbRead, when given, receives the count read (0
  // after a failure). S_OK for a short read and for 0 bytes at the end; E_FAIL when the read
  // fails.
  winport::HRESULT STDMETHODCALLTYPE Read(void* pv, winport::ULONG cb,
                                          winport::ULONG* pcbRead) override {
    using namespace winport;
    if (revoked_) return refusedTransfer(pcbRead);
    DWORD read = 0;
    const BOOL succeeded = winport::ReadFile(handle_, pv, cb, &read, nullptr);
    if (pcbRead != nullptr) *pcbRead = read;
    return succeeded ? S_OK : E_FAIL;
  }

  // Writes `cb` bytes at the position. *pcbWritten, when given, receives the count written.
  // S_OK when all of them were written, STG_E_WRITEFAULT otherwise.
  winport::HRESULT STDMETHODCALLTYPE Write(const void* pv, winport::ULONG cb,
                                           winport::ULONG* pcbWritten) override {
    using namespace winport;
    if (revoked_) return refusedTransfer(pcbWritten);
    DWORD written = 0;
    winport::WriteFile(handle_, pv, cb, &written, nullptr);
    if (pcbWritten != nullptr) *pcbWritten = written;
    return written == cb ? S_OK : STG_E_WRITEFAULT;
  }

  // Moves the position by the low half of `dlibMove`, a signed 32-bit distance, from the origin
  // (STREAM_SEEK_SET, _CUR or _END). *plibNewPosition, when given, receives the new position.
  // E_FAIL, with *plibNewPosition untouched, when the move fails or lands on 0xFFFFFFFF.
  winport::HRESULT STDMETHODCALLTYPE Seek(winport::LARGE_INTEGER dlibMove, winport::DWORD dwOrigin,
                                          winport::ULARGE_INTEGER* plibNewPosition) override {
    using namespace winport;
    if (revoked_) return STG_E_REVERTED;
    const DWORD position =
        winport::SetFilePointer(handle_, static_cast<LONG>(dlibMove.LowPart), nullptr, dwOrigin);
    if (position == INVALID_SET_FILE_POINTER) return E_FAIL;
    if (plibNewPosition != nullptr) plibNewPosition->QuadPart = position;
    return S_OK;
  }

  // Flushes, then makes the low half of `libNewSize` the file's length and leaves the position
  // there. STG_E_INVALIDFUNCTION, with nothing done, for a non-zero high half; a failed flush
  // answers as Commit does, with the file and the position untouched; STG_E_MEDIUMFULL when
  // the position cannot be set (a size of 2 GiB or more included), the file untouched; E_FAIL
  // when the length cannot be set, the position then being at the new size.
  winport::HRESULT STDMETHODCALLTYPE SetSize(winport::ULARGE_INTEGER libNewSize) override {
    using namespace winport;
    if (revoked_) return STG_E_REVERTED;
    if (libNewSize.HighPart != 0) return STG_E_INVALIDFUNCTION;
    if (!winport::FlushFileBuffers(handle_)) return flushFailure();
    if (winport::SetFilePointer(handle_, static_cast<LONG>(libNewSize.LowPart), nullptr,
                                FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
      return STG_E_MEDIUMFULL;
    }
    return winport::SetEndOfFile(handle_) ? S_OK : E_FAIL;
  }

  // Copies up to the low half of `cb` bytes from the position into `pstm`, in chunks of at
  // most 4096 bytes, until the source ends or `pstm` takes fewer bytes than offered.
  // *pcbRead and *pcbWritten, when given, receive the totals of the chunks that went through.
  // S_OK, also when `pstm` took fewer bytes; the HRESULT of a failing Read or Write;
  // E_OUTOFMEMORY when no buffer can be had, STG_E_INVALIDPOINTER for a null `pstm`,
  // STG_E_REVERTED once revoked (all with totals of 0).
  winport::HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, winport::ULARGE_INTEGER cb,
                                            winport::ULARGE_INTEGER* pcbRead,
                                            winport::ULARGE_INTEGER* pcbWritten) override {
    using namespace winport;
    static constexpr char kFunctionName[] = "VXStream::CopyTo";
    const ULONG limit = cb.LowPart;
    ULONG totalRead = 0;
    ULONG totalWritten = 0;
    HRESULT hr = S_OK;
    std::unique_ptr<char[]> buffer;
    if (pstm == nullptr) {
      hr = STG_E_INVALIDPOINTER;
      goto exit;
    }
    if (revoked_) {
      hr = STG_E_REVERTED;
      goto exit;
    }
    buffer.reset(new (std::nothrow) char[kCopyChunk]);
    if (!buffer) {
      hr = E_OUTOFMEMORY;
      goto exit;
    }
    while (totalRead < limit) {
      ULONG read = 0;
      ULONG written = 0;
      hr = Read(buffer.get(), std::min(kCopyChunk, limit - totalRead), &read);
      VX_CHECK(hr);
      hr = pstm->Write(buffer.get(), read, &written);
      VX_CHECK(hr);
      totalRead += read;
      totalWritten += written;
      if (read == 0 || written < read) break;
    }
  exit:
    if (pcbRead != nullptr) pcbRead->QuadPart = totalRead;
    if (pcbWritten != nullptr) pcbWritten->QuadPart = totalWritten;
    return hr;
  }

  // Flushes the file's buffers to the disk, whatever the flags. S_OK once the system reports
  // the data written; when the flush fails, STG_E_MEDIUMFULL for a full disk and otherwise the
  // system's error as an HRESULT (HRESULT_FROM_WIN32 of the last error: E_ACCESSDENIED for a
  // handle without write access, E_HANDLE for an invalid one), E_FAIL when the system gives
  // no error code.
  winport::HRESULT STDMETHODCALLTYPE Commit(winport::DWORD /*grfCommitFlags*/) override {
    using namespace winport;
    if (revoked_) return STG_E_REVERTED;
    return winport::FlushFileBuffers(handle_) ? S_OK : flushFailure();
  }

  winport::HRESULT STDMETHODCALLTYPE Revert() override {
    using namespace winport;
    return E_NOTIMPL;
  }

  winport::HRESULT STDMETHODCALLTYPE LockRegion(winport::ULARGE_INTEGER /*libOffset*/,
                                                winport::ULARGE_INTEGER /*cb*/,
                                                winport::DWORD /*dwLockType*/) override {
    using namespace winport;
    return E_NOTIMPL;
  }

  winport::HRESULT STDMETHODCALLTYPE UnlockRegion(winport::ULARGE_INTEGER /*libOffset*/,
                                                  winport::ULARGE_INTEGER /*cb*/,
                                                  winport::DWORD /*dwLockType*/) override {
    using namespace winport;
    return E_NOTIMPL;
  }

  // Zeroes the record, then fills cbSize with the file's size (its low 32 bits). E_FAIL, with
  // the record zeroed, when the size cannot be asked; STG_E_INVALIDPOINTER for a null record.
  winport::HRESULT STDMETHODCALLTYPE Stat(winport::STATSTG* pstatstg,
                                          winport::DWORD /*grfStatFlag*/) override {
    using namespace winport;
    if (pstatstg == nullptr) return STG_E_INVALIDPOINTER;
    *pstatstg = STATSTG{};
    if (revoked_) return STG_E_REVERTED;
    // A size whose low half is 0xFFFFFFFF is told from a failure by the last error, which the
    // size query clears in that case.
    const DWORD size = winport::GetFileSize(handle_, nullptr);
    if (size == INVALID_FILE_SIZE && winport::GetLastError() != ERROR_SUCCESS) return E_FAIL;
    pstatstg->cbSize.QuadPart = size;
    return S_OK;
  }

  // E_NOTIMPL; *ppstm is not written.
  winport::HRESULT STDMETHODCALLTYPE Clone(IStream** /*ppstm*/) override {
    using namespace winport;
    return E_NOTIMPL;
  }

 private:
  static constexpr winport::ULONG kCopyChunk = 4096;

  ~VXStream() = default;

  // A Read or Write of a revoked stream: no bytes.
  static winport::HRESULT refusedTransfer(winport::ULONG* count) {
    using namespace winport;
    if (count != nullptr) *count = 0;
    return STG_E_REVERTED;
  }

  // What a failed FlushFileBuffers leaves in the last error, as the stream's HRESULT.
  static winport::HRESULT flushFailure() {
    using namespace winport;
    const DWORD error = winport::GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return STG_E_MEDIUMFULL;
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
  }

  winport::HANDLE handle_;
  winport::ULONG references_;
  bool revoked_ = false;
};

#pragma pop_macro("VX_CHECK")

#endif  // HTMLWRITER_FILESTREAM_H
