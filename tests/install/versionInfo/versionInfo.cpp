// versionInfo FILE: prints the version resource of a Windows DLL or program as read through
// GetFileVersionInfoW and VerQueryValueW, one NAME=VALUE line each: the fixed part's
// FILEVERSION and PRODUCTVERSION (a.b.c.d) and FILETYPE (1 a program, 2 a DLL), then every
// string of the first translation that is present, in UTF-8. Exits 1 when the file has no
// version resource or the resource is malformed, 2 on a wrong command line.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size) - 1);
  return out;
}

void printVersion(const char* name, DWORD high, DWORD low) {
  std::printf("%s=%u.%u.%u.%u\n", name, static_cast<unsigned>(HIWORD(high)),
              static_cast<unsigned>(LOWORD(high)), static_cast<unsigned>(HIWORD(low)),
              static_cast<unsigned>(LOWORD(low)));
}

int fail(const char* what) {
  (void)std::fprintf(stderr, "versionInfo: %s (last error %lu)\n", what,
                     static_cast<unsigned long>(GetLastError()));
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    (void)std::fputs("usage: versionInfo FILE\n", stderr);
    return 2;
  }
  const wchar_t* file = argv[1];
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &unused);
  if (size == 0) return fail("the file has no version resource");
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(file, 0, size, data.data())) return fail("GetFileVersionInfoW failed");

  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
    return fail("the resource has no fixed part");
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  if (fixed->dwSignature != VS_FFI_SIGNATURE) return fail("the fixed part has a wrong signature");
  printVersion("FILEVERSION", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  printVersion("PRODUCTVERSION", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  std::printf("FILETYPE=%lu\n", static_cast<unsigned long>(fixed->dwFileType));

  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
      length < 2 * sizeof(WORD))
    return fail("the resource names no translation");
  const auto* translation = static_cast<const WORD*>(value);
  wchar_t block[40];
  (void)swprintf(block, sizeof block / sizeof block[0], L"\\StringFileInfo\\%04x%04x\\",
                 static_cast<unsigned>(translation[0]), static_cast<unsigned>(translation[1]));
  for (const wchar_t* name :
       {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
        L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
    const std::wstring path = std::wstring(block) + name;
    if (VerQueryValueW(data.data(), path.c_str(), &value, &length) && length > 0)
      std::printf("%s=%s\n", utf8(name).c_str(), utf8(static_cast<const wchar_t*>(value)).c_str());
  }
  return 0;
}
