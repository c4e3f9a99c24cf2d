#include "scratchTree.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace vellum_test {

namespace fs = std::filesystem;

namespace {

// A folder in memory where the system offers one: thousands of small trees are written there.
fs::path scratchParent() {
  std::error_code error;
  const fs::path memory = "/dev/shm";
  return fs::is_directory(memory, error) ? memory : fs::temp_directory_path();
}

}  // namespace

ScratchTree::ScratchTree() {
  const auto seed = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path parent = scratchParent();
  for (unsigned attempt = 0;; ++attempt) {
    root_ = parent / ("vellum-crash-" + std::to_string(seed) + "-" + std::to_string(attempt));
    std::error_code error;
    if (fs::create_directory(root_, error)) return;
    if (attempt > 100) std::abort();
  }
}

ScratchTree::ScratchTree(std::filesystem::path root)
    : root_(std::move(root)), owned_(false), written_(snapshot(root_).value_or(Tree{})) {}

ScratchTree::~ScratchTree() {
  if (!owned_) return;
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

// Only what differs from the tree written before is touched: successive crash states share
// most of their files, and each file operation is slow under an emulator; for the same reason
// the tree is not read back.
const Tree& ScratchTree::materialise(const Tree& tree) {
  for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
    const auto wanted = tree.find(it->first);
    if (wanted == tree.end() || (wanted->second == "<dir>") != (it->second == "<dir>")) {
      fs::remove_all(root_ / fs::u8path(it->first));
    }
  }
  for (const auto& [path, contents] : tree) {
    const auto before = written_.find(path);
    if (before != written_.end() && before->second == contents) continue;
    const fs::path target = root_ / fs::u8path(path);
    if (contents == "<dir>") {
      fs::create_directories(target);
    } else {
      fs::create_directories(target.parent_path());
      std::ofstream(target, std::ios::binary | std::ios::trunc) << contents;
    }
  }
  written_ = tree;
  return written_;
}

Tree ScratchTree::reread() {
  written_ = snapshot(root_).value_or(Tree{});
  return written_;
}

}  // namespace vellum_test
