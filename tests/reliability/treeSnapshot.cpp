#include "treeSnapshot.h"

#include <fstream>
#include <iterator>

namespace vellum_test {

std::optional<Tree> snapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(root, error))) return std::nullopt;
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    // Spelled out from the walk's own names: asking the system for each entry's relative path
    // costs calls that are slow under an emulator.
    const std::string rel = path.lexically_relative(root).generic_string();
    const fs::file_status status = it->symlink_status(error);
    if (fs::is_symlink(status)) {
      tree[rel] = "-> " + fs::read_symlink(path, error).string();
    } else if (fs::is_directory(status)) {
      tree[rel] = "<dir>";
    } else {
      std::ifstream in(path, std::ios::binary);
      tree[rel] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return tree;
}

}  // namespace vellum_test
