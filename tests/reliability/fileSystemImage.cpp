#include "fileSystemImage.h"

#include <utility>

namespace vellum_test {

FileSystemImage::FileSystemImage(const Tree& tree) {
  newFolder();
  for (const auto& [path, contents] : tree) {
    Node folder = kRoot;
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos;
         start = slash + 1) {
      const std::string name = path.substr(start, slash - start);
      const auto found = nodes_[folder].entries.find(name);
      Node next = found == nodes_[folder].entries.end() ? newFolder() : found->second;
      if (found == nodes_[folder].entries.end()) link(folder, name, next);
      folder = next;
    }
    const bool isDir = contents == "<dir>";
    const Node node = isDir ? newFolder() : newFile();
    if (!isDir) nodes_[node].data = contents;
    link(folder, path.substr(start), node);
  }
}

FileSystemImage::Node FileSystemImage::find(const std::string& path) const {
  if (path.empty()) return kRoot;
  const auto [folder, name] = parentOf(path);
  if (folder == kNone) return kNone;
  const auto found = nodes_[folder].entries.find(name);
  return found == nodes_[folder].entries.end() ? kNone : found->second;
}

std::pair<FileSystemImage::Node, std::string> FileSystemImage::parentOf(
    const std::string& path) const {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {kRoot, path};
  const Node folder = find(path.substr(0, slash));
  if (folder == kNone || !isFolder(folder)) return {kNone, {}};
  return {folder, path.substr(slash + 1)};
}

FileSystemImage::Node FileSystemImage::newFile() {
  nodes_.push_back(Entry{});
  return nodes_.size() - 1;
}

FileSystemImage::Node FileSystemImage::newFolder() {
  Entry folder;
  folder.folder = true;
  nodes_.push_back(std::move(folder));
  return nodes_.size() - 1;
}

void FileSystemImage::link(Node folder, const std::string& name, Node node) {
  nodes_[folder].entries[name] = node;
}

void FileSystemImage::unlink(Node folder, const std::string& name, Node node) {
  auto& entries = nodes_[folder].entries;
  const auto found = entries.find(name);
  if (found != entries.end() && found->second == node) entries.erase(found);
}

Tree FileSystemImage::tree() const {
  Tree tree;
  collect(kRoot, "", tree);
  return tree;
}

void FileSystemImage::collect(Node folder, const std::string& prefix, Tree& tree) const {
  for (const auto& [name, node] : nodes_[folder].entries) {
    const std::string path = prefix + name;
    if (isFolder(node)) {
      tree[path] = "<dir>";
      collect(node, path + "/", tree);
    } else {
      tree[path] = nodes_[node].data;
    }
  }
}

}  // namespace vellum_test
