#include <windows.h>
// After windows.h, whose declarations it needs.
#include <shellapi.h>

#include <memory>

#include <vcore/vx_wstring.h>

#include "arguments.h"

namespace webpage_save {

namespace {

struct LocalFreer {
  void operator()(LPWSTR* block) const { LocalFree(block); }
};

}  // namespace

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<LPWSTR[], LocalFreer> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) {
    args.push_back(
        vcore::to_utf8(vcore::make_view(reinterpret_cast<const unsigned short*>(wide[i]))));
  }
  return args;
}

}  // namespace webpage_save
