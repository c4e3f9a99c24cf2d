// A file system held in memory as nodes, each a file with its bytes or a folder with its
// entries, linked into folders by name. A node that no entry reaches still exists but is not
// seen, as a file whose name was never written to disk.
#ifndef TESTS_RELIABILITY_FILESYSTEMIMAGE_H
#define TESTS_RELIABILITY_FILESYSTEMIMAGE_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "treeSnapshot.h"

namespace vellum_test {

class FileSystemImage {
 public:
  using Node = std::size_t;
  static constexpr Node kRoot = 0;
  static constexpr Node kNone = static_cast<Node>(-1);

  // The image of `tree` ("<dir>" entries are folders, every other entry a file); folders that
  // the tree's paths pass through are made as needed.
  explicit FileSystemImage(const Tree& tree = {});

  // The node that `path` names, kRoot for "", kNone when nothing is there.
  Node find(const std::string& path) const;
  // The folder holding `path` and its last name; kNone when that folder is missing.
  std::pair<Node, std::string> parentOf(const std::string& path) const;

  Node newFile();
  Node newFolder();
  bool isFolder(Node node) const { return nodes_[node].folder; }
  std::string& data(Node file) { return nodes_[file].data; }
  const std::map<std::string, Node>& entries(Node folder) const { return nodes_[folder].entries; }

  // Enters `node` under `name` in `folder`, in place of whatever was there.
  void link(Node folder, const std::string& name, Node node);
  // Removes the entry `name` of `folder` when it names `node`.
  void unlink(Node folder, const std::string& name, Node node);

  // Everything reachable from the root, as a snapshot gives it.
  Tree tree() const;

 private:
  struct Entry {
    bool folder = false;
    std::string data;
    std::map<std::string, Node> entries;
  };

  void collect(Node folder, const std::string& prefix, Tree& tree) const;

  std::vector<Entry> nodes_;
};

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_FILESYSTEMIMAGE_H
