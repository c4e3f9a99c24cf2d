// Arbitrary Windows paths on a mapped drive never reach outside the drive's directory.
//
// Drive F: is mapped to sandbox/drive; beside it stand sandbox/outside and sandbox/drivex (a
// sibling whose name extends the drive's, against prefix comparisons), each holding one file.
// Every input is a path on F: (one of a few prefixes, the verbatim one among them, then
// arbitrary units). The path translation must resolve it to the drive's directory or below, or
// refuse it; then the path is created as a file and as a directory, examined, listed, given
// attributes, and deleted through the shell, and nothing outside the drive's directory may have
// changed. No handle or search stays open.
#include <fcntl.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include <vcore/vx_wstring.h>
#include <winport/drives.h>
#include <winport/fileapi.h>
#include <winport/shellapi.h>
#include <winport/testing.h>

#include "fuzzCheck.h"
#include "fuzzInput.h"
#include "winPath.h"

namespace {

namespace fs = std::filesystem;
using namespace winport;

fs::path gSandbox;
fs::path gDrive;  // as winport resolves it: no links on the way

constexpr std::u16string_view kPrefixes[] = {u"F:",        u"F:\\", u"f:/",
                                             u"F:\\sub\\", u"F:..", u"\\\\?\\F:\\"};
constexpr std::string_view kKeep = "must stay";

void writeFile(const fs::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void removeSandbox() {
  std::error_code ignored;
  fs::remove_all(gSandbox, ignored);
}

// The drive's directory as each input finds it: one folder with one file.
void resetDrive() {
  std::error_code ignored;
  fs::remove_all(gDrive, ignored);
  fs::create_directories(gDrive / "sub");
  writeFile(gDrive / "sub" / "inner.txt", "inner");
}

bool isInsideDrive(const std::string& posix) {
  const std::string root = gDrive.string();
  if (posix == root) return true;
  if (posix.compare(0, root.size() + 1, root + "/") != 0) return false;
  // Normalised: no empty, "." or ".." component may follow the root.
  const std::string rest = posix.substr(root.size());
  return rest.find("//") == std::string::npos && rest.find("/./") == std::string::npos &&
         rest.find("/../") == std::string::npos && rest.back() != '/' &&
         rest.compare(rest.size() - 2, 2, "/.") != 0 &&
         (rest.size() < 3 || rest.compare(rest.size() - 3, 3, "/..") != 0);
}

void checkSurroundings() {
  std::set<std::string> entries;
  for (const auto& entry : fs::directory_iterator(gSandbox)) {
    entries.insert(entry.path().filename().string());
  }
  // The drive's directory is a drive's root, which nothing removes.
  FUZZ_CHECK(entries == std::set<std::string>({"drive", "drivex", "outside"}));
  for (const char* neighbour : {"outside", "drivex"}) {
    FUZZ_CHECK(readFile(gSandbox / neighbour / "keep") == kKeep);
    FUZZ_CHECK(
        std::distance(fs::directory_iterator(gSandbox / neighbour), fs::directory_iterator()) == 1);
  }
}

void checkResolution(const vcore::vx_wstring& name) {
  for (PathUse use : {PathUse::kFile, PathUse::kNewDirectory}) {
    WinPath resolved;
    if (resolvePath(name.c_str(), use, &resolved) == ERROR_SUCCESS) {
      FUZZ_CHECK(isInsideDrive(resolved.posix));
      FUZZ_CHECK(resolved.isRoot == (resolved.posix == gDrive.string()));
    }
  }
}

void exerciseCalls(const vcore::vx_wstring& name) {
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_NEW, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  GetFileAttributesW(name.c_str());
  CreateDirectoryW(name.c_str(), nullptr);
  WIN32_FILE_ATTRIBUTE_DATA data;
  GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data);
  SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN);
  WIN32_FIND_DATAW found;
  for (const vcore::vx_wstring& search : {name, name + vcore::from_utf8("\\*")}) {
    const HANDLE listing = FindFirstFileW(search.c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) continue;
    while (FindNextFileW(listing, &found)) {
    }
    FindClose(listing);
  }
  RemoveDirectoryW(name.c_str());
  DeleteFileW(name.c_str());

  // The shell's list of names ends with a second zero.
  vcore::vx_wstring list = name;
  list.push_back(0);
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NO_CONNECTED_ELEMENTS;
  SHFileOperationW(&operation);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "vellum-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  gSandbox = fs::canonical(pattern);
  gDrive = gSandbox / "drive";
  for (const char* neighbour : {"outside", "drivex"}) {
    fs::create_directories(gSandbox / neighbour);
    writeFile(gSandbox / neighbour / "keep", kKeep);
  }
  resetDrive();
  if (!mapDrive('F', gDrive.c_str())) std::abort();
  if (std::atexit(removeSandbox) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  vcore::vx_wstring name = vcore::from_u16(kPrefixes[data[0] % std::size(kPrefixes)]);
  name += vellum_fuzz::Units(data + 1, size - 1);
  // The system sees the path up to its first zero.
  name.resize(vcore::vx_char_traits::length(name.c_str()));

  checkResolution(name);
  exerciseCalls(name);
  checkSurroundings();
  FUZZ_CHECK(testing::openHandleCount() == 0);
  FUZZ_CHECK(testing::openSearchCount() == 0);
  resetDrive();
  return 0;
}
