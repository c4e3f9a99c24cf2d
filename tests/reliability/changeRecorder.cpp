#include "changeRecorder.h"

#include <cctype>
#include <vector>

#include <vcore/vx_wstring.h>
#include <winport/fileapi.h>

namespace vellum_test {

namespace {

using namespace winport;
using winport::testing::Call;
using winport::testing::ChangeRecord;

}  // namespace

ChangeRecorder::ChangeRecorder(char letter) : letter_(letter) {
  winport::testing::setChangeObserver(&ChangeRecorder::observe, this);
}

ChangeRecorder::~ChangeRecorder() { winport::testing::setChangeObserver(nullptr, nullptr); }

void ChangeRecorder::observe(const ChangeRecord& record, void* self) {
  static_cast<ChangeRecorder*>(self)->add(record);
}

void ChangeRecorder::add(const ChangeRecord& record) {
  std::string path;
  std::string target;
  switch (record.call) {
    case Call::CreateFileW:
      if (onDrive(record.name, &path)) addOpen(record, path);
      return;
    case Call::CreateDirectoryW:
      if (onDrive(record.name, &path)) trace_.push_back(TraceOp::createDirectory(path));
      return;
    case Call::RemoveDirectoryW:
      if (onDrive(record.name, &path)) trace_.push_back(TraceOp::removeDirectory(path));
      return;
    case Call::DeleteFileW:
      if (onDrive(record.name, &path)) trace_.push_back(TraceOp::remove(path));
      return;
    case Call::MoveFileExW:
      if (onDrive(record.name, &path) && onDrive(record.newName, &target)) {
        trace_.push_back(TraceOp::move(path, target, (record.flags & MOVEFILE_WRITE_THROUGH) != 0,
                                       (record.flags & MOVEFILE_REPLACE_EXISTING) != 0));
      }
      return;
    case Call::SHFileOperationW:
      // A list of names, each ended by a zero unit, the list by a second one.
      for (const unsigned short* name = record.name; name != nullptr && *name != 0;) {
        if (onDrive(name, &path)) trace_.push_back(TraceOp::removeTree(path));
        while (*name != 0) ++name;
        ++name;
      }
      return;
    default:
      return addOnHandle(record);
  }
}

void ChangeRecorder::addOpen(const ChangeRecord& record, const std::string& path) {
  if (record.directory) {
    open_[record.handle] = {0, path};
    return;
  }
  const unsigned file = nextFile_++;
  open_[record.handle] = {file, {}};
  const bool truncate = record.flags == CREATE_ALWAYS || record.flags == TRUNCATE_EXISTING;
  trace_.push_back(TraceOp::create(path, file, truncate));
}

void ChangeRecorder::addOnHandle(const ChangeRecord& record) {
  const auto found = open_.find(record.handle);
  if (found == open_.end()) return;
  const Opened opened = found->second;
  switch (record.call) {
    case Call::WriteFile:
      if (opened.file != 0) {
        const char* bytes = static_cast<const char*>(record.bytes);
        trace_.push_back(
            TraceOp::write(opened.file, record.offset, std::string(bytes, bytes + record.count)));
      }
      return;
    case Call::SetEndOfFile:
      if (opened.file != 0) trace_.push_back(TraceOp::setSize(opened.file, record.offset));
      return;
    case Call::FlushFileBuffers:
      trace_.push_back(opened.file != 0 ? TraceOp::flushFile(opened.file)
                                        : TraceOp::flushFolder(opened.folder));
      return;
    case Call::CloseHandle:
      open_.erase(found);
      return;
    default:
      return;
  }
}

bool ChangeRecorder::onDrive(const unsigned short* name, std::string* path) const {
  if (name == nullptr) return false;
  std::string full = vcore::to_utf8(vcore::make_wstring(name));
  // A verbatim name (\\?\T:\...) reaches the same file as the plain one.
  if (full.rfind("\\\\?\\", 0) == 0) full.erase(0, 4);
  if (full.size() < 2 || full[1] != ':' ||
      std::toupper(static_cast<unsigned char>(full[0])) !=
          std::toupper(static_cast<unsigned char>(letter_))) {
    return false;
  }
  // The names resolved as the system resolves them: runs of separators and "." dropped, ".."
  // taking the name before it.
  std::vector<std::string> names;
  std::string component;
  for (std::size_t i = 2; i <= full.size(); ++i) {
    if (i < full.size() && full[i] != '\\' && full[i] != '/') {
      component += full[i];
      continue;
    }
    if (component == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!component.empty() && component != ".") {
      names.push_back(component);
    }
    component.clear();
  }
  path->clear();
  for (const std::string& part : names) *path += (path->empty() ? "" : "/") + part;
  return true;
}

}  // namespace vellum_test
