// Shorthands for the package tests: paths from UTF-8, writing a part through its stream, the
// count of open handles, and a host stream that counts its references; with the shorthands for
// strings of units.
#ifndef TESTS_PACK_PACKTESTSUPPORT_H
#define TESTS_PACK_PACKTESTSUPPORT_H

#include <string>

#include <htmlwriter/filePath.h>
#include <htmlwriter/htmlPart.h>
#include <vcore/vx_wstring.h>
#include <winport/com.h>
#include <winport/testing.h>

#include "support/unitStrings.h"

namespace vellum_test {

// A path of two UTF-8 strings: the value and, when given, the final name.
inline vellum::FilePath P(const std::string& value, const std::string& original = "") {
  return vellum::FilePath(vcore::from_utf8(value), vcore::from_utf8(original));
}

// Writes `bytes` through the part's stream. Call it once per part: the first request of the
// stream hands over a reference, which this releases.
inline bool WriteThroughStream(vellum::HtmlPart* part, const std::string& bytes) {
  using namespace winport;
  IStream* stream = part->getStream();
  if (stream == nullptr) return false;
  ULONG written = 0;
  const HRESULT result = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  stream->Release();
  return result == S_OK && written == bytes.size();
}

inline std::size_t OpenHandles() { return winport::testing::openHandleCount(); }

// A host's stream that does nothing but count its references; it starts with the host's one.
class CountingStream final : public IStream {
 public:
  winport::ULONG refs() const { return refs_; }

  winport::HRESULT STDMETHODCALLTYPE QueryInterface(const winport::IID&, void** out) override {
    using namespace winport;
    *out = nullptr;
    return E_NOINTERFACE;
  }
  winport::ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  winport::ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  winport::HRESULT STDMETHODCALLTYPE Read(void*, winport::ULONG, winport::ULONG*) override {
    return notImplemented();
  }
  winport::HRESULT STDMETHODCALLTYPE Write(const void*, winport::ULONG, winport::ULONG*) override {
    return notImplemented();
  }
  winport::HRESULT STDMETHODCALLTYPE Seek(winport::LARGE_INTEGER, winport::DWORD,
                                          winport::ULARGE_INTEGER*) override {
    return notImplemented();
  }
  winport::HRESULT STDMETHODCALLTYPE SetSize(winport::ULARGE_INTEGER) override {
    return notImplemented();
  }
  winport::HRESULT STDMETHODCALLTYPE CopyTo(IStream*, winport::ULARGE_INTEGER,
                                            winport::ULARGE_INTEGER*,
                                            winport::ULARGE_INTEGER*) override {
    return notImplemented();
  }
  winport::HRESULT STDMETHODCALLTYPE Commit(winport::DWORD) override { return notImplemented(); }
  winport::HRESULT STDMETHODCALLTYPE Revert() override { return notImplemented(); }
  winport::HRESULT STDMETHODCALLTYPE LockRegion(winport::ULARGE_INTEGER, winport::ULARGE_INTEGER,
                                                winport::DWORD) override {
    return notImplemented();
  }
  winport::HRESULT STDMETHODCALLTYPE UnlockRegion(winport::ULARGE_INTEGER, winport::ULARGE_INTEGER,
                                                  winport::DWORD) override {
    return notImplemented();
  }
  winport::HRESULT STDMETHODCALLTYPE Stat(winport::STATSTG*, winport::DWORD) override {
    return notImplemented();
  }
  winport::HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return notImplemented(); }

 private:
  static winport::HRESULT notImplemented() {
    using namespace winport;
    return E_NOTIMPL;
  }

  winport::ULONG refs_ = 1;
};

}  // namespace vellum_test

#endif  // TESTS_PACK_PACKTESTSUPPORT_H
