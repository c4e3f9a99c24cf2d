// A folder into which a tree is written as files and folders: a fresh one of its own, in memory
// where the system offers a file system there and in the temporary directory otherwise, removed
// with the object; or one that exists, which stays.
#ifndef TESTS_RELIABILITY_SCRATCHTREE_H
#define TESTS_RELIABILITY_SCRATCHTREE_H

#include <filesystem>

#include "treeSnapshot.h"

namespace vellum_test {

class ScratchTree {
 public:
  ScratchTree();
  // The folder `root` as it stands.
  explicit ScratchTree(std::filesystem::path root);
  ~ScratchTree();
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  // Writes `tree` in place of whatever the folder held, and returns it.
  const Tree& materialise(const Tree& tree);
  // What the disk holds, once something else has changed the folder.
  Tree reread();

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  bool owned_ = true;  // made by the object, and removed with it
  Tree written_;       // what the folder holds
};

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_SCRATCHTREE_H
