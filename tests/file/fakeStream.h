// An IStream for tests: it records what Write is offered, accepts at most a set number of bytes
// per Write, can fail one chosen Write, and counts its references without ever destroying
// itself.
#ifndef TESTS_FILE_FAKESTREAM_H
#define TESTS_FILE_FAKESTREAM_H

#include <vector>

#include <winport/com.h>

namespace vellum_test {

// The SDK's constants are macros on Windows: the tests name them unqualified.
using namespace winport;

class FakeStream final : public IStream {
 public:
  // Writes take at most `accept` bytes each; the `failingWrite`-th Write (from 1; 0 for none)
  // takes nothing and answers `failure`.
  explicit FakeStream(winport::ULONG accept = ~winport::ULONG{0}, unsigned failingWrite = 0,
                      winport::HRESULT failure = S_OK)
      : accept_(accept), failingWrite_(failingWrite), failure_(failure) {}

  // The byte counts offered to Write, in order.
  const std::vector<winport::ULONG>& writes() const { return writes_; }
  winport::ULONG references() const { return references_; }
  // Whether the count ever fell to 0, when a real stream would have been destroyed.
  bool everReleased() const { return everReleased_; }

  winport::HRESULT STDMETHODCALLTYPE QueryInterface(const winport::IID&, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  winport::ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  winport::ULONG STDMETHODCALLTYPE Release() override {
    if (--references_ == 0) everReleased_ = true;
    return references_;
  }
  winport::HRESULT STDMETHODCALLTYPE Read(void*, winport::ULONG, winport::ULONG*) override {
    return E_NOTIMPL;
  }
  winport::HRESULT STDMETHODCALLTYPE Write(const void*, winport::ULONG cb,
                                           winport::ULONG* pcbWritten) override {
    writes_.push_back(cb);
    const bool fails = writes_.size() == failingWrite_;
    const winport::ULONG taken = fails ? 0 : (cb < accept_ ? cb : accept_);
    if (pcbWritten != nullptr) *pcbWritten = taken;
    return fails ? failure_ : S_OK;
  }
  winport::HRESULT STDMETHODCALLTYPE Seek(winport::LARGE_INTEGER, winport::DWORD,
                                          winport::ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  winport::HRESULT STDMETHODCALLTYPE SetSize(winport::ULARGE_INTEGER) override { return E_NOTIMPL; }
  winport::HRESULT STDMETHODCALLTYPE CopyTo(IStream*, winport::ULARGE_INTEGER,
                                            winport::ULARGE_INTEGER*,
                                            winport::ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  winport::HRESULT STDMETHODCALLTYPE Commit(winport::DWORD) override { return E_NOTIMPL; }
  winport::HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  winport::HRESULT STDMETHODCALLTYPE LockRegion(winport::ULARGE_INTEGER, winport::ULARGE_INTEGER,
                                                winport::DWORD) override {
    return E_NOTIMPL;
  }
  winport::HRESULT STDMETHODCALLTYPE UnlockRegion(winport::ULARGE_INTEGER, winport::ULARGE_INTEGER,
                                                  winport::DWORD) override {
    return E_NOTIMPL;
  }
  winport::HRESULT STDMETHODCALLTYPE Stat(winport::STATSTG*, winport::DWORD) override {
    return E_NOTIMPL;
  }
  winport::HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  winport::ULONG accept_;
  unsigned failingWrite_;
  winport::HRESULT failure_;
  std::vector<winport::ULONG> writes_;
  winport::ULONG references_ = 1;
  bool everReleased_ = false;
};

}  // namespace vellum_test

#endif  // TESTS_FILE_FAKESTREAM_H
