// The contents of a folder tree as seen from the POSIX side, for comparing before and after.
#ifndef TESTS_RELIABILITY_TREESNAPSHOT_H
#define TESTS_RELIABILITY_TREESNAPSHOT_H

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace vellum_test {

// Relative path of every entry to its contents: a file's bytes, "<dir>" for a folder,
// "-> target" for a symbolic link (which is not followed).
using Tree = std::map<std::string, std::string>;

// The tree below `root`, or nothing when `root` is no folder.
std::optional<Tree> snapshot(const std::filesystem::path& root);

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_TREESNAPSHOT_H
