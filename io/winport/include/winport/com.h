// The COM declarations of a stream: GUID and the interface identifiers, HRESULT and its codes,
// STATSTG, the seek origins, and the interfaces IUnknown, ISequentialStream and IStream with the
// SDK's slot order and signatures. The interfaces are global, as hosts name them; the types
// they use live in namespace winport. On Windows all of these are the SDK's.
#ifndef WINPORT_COM_H
#define WINPORT_COM_H

#include <winport/export.h>
#include <winport/types.h>

#if defined(_WIN32)
#include <objidl.h>

namespace winport {
using ::CLSID;
using ::GUID;
using ::HRESULT;
using ::IID;
using ::IID_ISequentialStream;
using ::IID_IStream;
using ::IID_IUnknown;
using ::LPOLESTR;
using ::STATSTG;
using ::STREAM_SEEK;
using ::STREAM_SEEK_CUR;
using ::STREAM_SEEK_END;
using ::STREAM_SEEK_SET;
}  // namespace winport

#else  // !_WIN32

#include <cstring>

namespace winport {

using HRESULT = std::int32_t;
using LPOLESTR = WCHAR*;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;

inline bool operator==(const GUID& a, const GUID& b) {
  return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009);
constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001D);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070);
constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102);

// The HRESULT that carries a Win32 error code: the code's low 16 bits under FACILITY_WIN32 (7)
// with the failure bit set; 0 (ERROR_SUCCESS) stays S_OK.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return static_cast<HRESULT>(error) <= 0
             ? static_cast<HRESULT>(error)
             : static_cast<HRESULT>((error & 0x0000FFFFu) | (7u << 16) | 0x80000000u);
}

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

enum STREAM_SEEK { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

enum STGTY { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };
enum STATFLAG { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1, STATFLAG_NOOPEN = 2 };

struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

WINPORT_API extern const IID IID_IUnknown;
WINPORT_API extern const IID IID_ISequentialStream;
WINPORT_API extern const IID IID_IStream;

}  // namespace winport

#define STDMETHODCALLTYPE

struct IUnknown {
  virtual winport::HRESULT STDMETHODCALLTYPE QueryInterface(winport::REFIID riid,
                                                            void** ppvObject) = 0;
  virtual winport::ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual winport::ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct ISequentialStream : IUnknown {
  virtual winport::HRESULT STDMETHODCALLTYPE Read(void* pv, winport::ULONG cb,
                                                  winport::ULONG* pcbRead) = 0;
  virtual winport::HRESULT STDMETHODCALLTYPE Write(const void* pv, winport::ULONG cb,
                                                   winport::ULONG* pcbWritten) = 0;

 protected:
  ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
  virtual winport::HRESULT STDMETHODCALLTYPE Seek(winport::LARGE_INTEGER dlibMove,
                                                  winport::DWORD dwOrigin,
                                                  winport::ULARGE_INTEGER* plibNewPosition) = 0;
  virtual winport::HRESULT STDMETHODCALLTYPE SetSize(winport::ULARGE_INTEGER libNewSize) = 0;
  virtual winport::HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, winport::ULARGE_INTEGER cb,
                                                    winport::ULARGE_INTEGER* pcbRead,
                                                    winport::ULARGE_INTEGER* pcbWritten) = 0;
  virtual winport::HRESULT STDMETHODCALLTYPE Commit(winport::DWORD grfCommitFlags) = 0;
  virtual winport::HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual winport::HRESULT STDMETHODCALLTYPE LockRegion(winport::ULARGE_INTEGER libOffset,
                                                        winport::ULARGE_INTEGER cb,
                                                        winport::DWORD dwLockType) = 0;
  virtual winport::HRESULT STDMETHODCALLTYPE UnlockRegion(winport::ULARGE_INTEGER libOffset,
                                                          winport::ULARGE_INTEGER cb,
                                                          winport::DWORD dwLockType) = 0;
  virtual winport::HRESULT STDMETHODCALLTYPE Stat(winport::STATSTG* pstatstg,
                                                  winport::DWORD grfStatFlag) = 0;
  virtual winport::HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) = 0;

 protected:
  ~IStream() = default;
};

#endif  // _WIN32
#endif  // WINPORT_COM_H
