// A fresh folder of its own, in memory where the system offers a file system there and in the
// temporary directory otherwise, removed with the object, into which a tree is written as
// files and folders.
#ifndef TESTS_RELIABILITY_SCRATCHTREE_H
#define TESTS_RELIABILITY_SCRATCHTREE_H

#include <filesystem>

#include "treeSnapshot.h"

namespace vellum_test {

class ScratchTree {
 public:
  ScratchTree();
  ~ScratchTree();
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  // Writes `tree` in place of whatever the folder held, and returns what the disk then holds.
  Tree materialise(const Tree& tree);
  // What the disk holds, once something else has changed the folder.
  Tree reread();

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  Tree written_;  // what the folder holds
};

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_SCRATCHTREE_H
