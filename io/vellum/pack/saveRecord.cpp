#include "pack/saveRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include <winport/errors.h>

#include "file/lastError.h"
#include "file/platformFileLayer.h"

namespace vellum {

namespace {

constexpr char kMagic[] = "vellum-save\t1";
constexpr char kLineEnd[] = "\r\n";
// A record holds a few names; anything longer is not one.
constexpr long long kLongestRecord = 64LL * 1024;

constexpr const char* kKindWords[] = {"folder", "new", "over"};
constexpr const char* kStageWords[] = {"write", "commit", "abandon", "done"};
constexpr char kLeftoverWord[] = "leftover";

// CRC-32 (IEEE 802.3, reflected): enough to tell a line a crash garbled from a whole one.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// `text`, a tab and its checksum in hexadecimal, and the line end.
std::string sealed(const std::string& text) {
  char checksum[16];
  (void)std::snprintf(checksum, sizeof checksum, "\t%08x", static_cast<unsigned>(crc32(text)));
  return text + checksum + kLineEnd;
}

std::vector<std::string> fieldsOf(const std::string& text) {
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == '\t') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The text of a whole line whose checksum holds, or false.
bool unsealed(const std::string& line, std::string* text) {
  const std::size_t tab = line.rfind('\t');
  if (tab == std::string::npos || line.size() - tab != 9) return false;
  *text = line.substr(0, tab);
  return sealed(*text) == line + kLineEnd;
}

template <typename Enum, std::size_t N>
bool wordOf(const std::string& word, const char* const (&words)[N], Enum* value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (word == words[i]) {
      *value = static_cast<Enum>(i);
      return true;
    }
  }
  return false;
}

bool readOpening(const std::string& text, SaveRecord* record) {
  const std::string magic(kMagic);
  if (text.compare(0, magic.size() + 1, magic + '\t') != 0) return false;
  const std::vector<std::string> fields = fieldsOf(text.substr(magic.size() + 1));
  SaveRecord opened;
  if (fields.size() != 5 || !wordOf(fields[0], kKindWords, &opened.kind) || fields[2].empty()) {
    return false;
  }
  opened.mainFile = vcore::from_utf8(fields[1]);
  opened.folder = vcore::from_utf8(fields[2]);
  opened.workingFile = vcore::from_utf8(fields[3]);
  opened.workingFolder = vcore::from_utf8(fields[4]);
  opened.leftovers = std::move(record->leftovers);
  *record = std::move(opened);
  return true;
}

// A whole number of up to `digits` digits in `base`.
bool numberOf(const std::string& text, int base, std::size_t digits, unsigned long* value) {
  const char* allowed = base == 16 ? "0123456789abcdef" : "0123456789";
  if (text.empty() || text.size() > digits ||
      text.find_first_not_of(allowed) != std::string::npos) {
    return false;
  }
  *value = std::stoul(text, nullptr, base);
  return true;
}

bool readStage(const std::vector<std::string>& fields, SaveRecord* record) {
  SaveStage stage = SaveStage::kWriting;
  unsigned long setAside = 0;
  if (fields.size() != 2 || !wordOf(fields[0], kStageWords, &stage) ||
      !numberOf(fields[1], 10, 3, &setAside)) {
    return false;
  }
  record->stage = stage;
  record->setAside = static_cast<unsigned>(setAside);
  return true;
}

bool readLeftover(const std::vector<std::string>& fields, SaveRecord* record) {
  Leftover leftover;
  unsigned long parts[5] = {};
  if (fields.size() != 2 + std::size(parts) || fields[1].empty()) return false;
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    if (!numberOf(fields[i + 2], 16, 8, &parts[i])) return false;
  }
  leftover.name = vcore::from_utf8(fields[1]);
  leftover.identity = FileIdentity{parts[0], parts[1], parts[2], parts[3], parts[4]};
  record->leftovers.push_back(std::move(leftover));
  return true;
}

bool readLine(const std::string& text, bool first, SaveRecord* record) {
  if (first || text.compare(0, std::strlen(kMagic), kMagic) == 0) return readOpening(text, record);
  const std::vector<std::string> fields = fieldsOf(text);
  return fields[0] == kLeftoverWord ? readLeftover(fields, record) : readStage(fields, record);
}

}  // namespace

std::string recordOpening(const SaveRecord& record) {
  std::string text = kMagic;
  for (const std::string& field :
       {std::string(kKindWords[static_cast<int>(record.kind)]), vcore::to_utf8(record.mainFile),
        vcore::to_utf8(record.folder), vcore::to_utf8(record.workingFile),
        vcore::to_utf8(record.workingFolder)}) {
    text += '\t';
    text += field;
  }
  return sealed(text);
}

std::string recordStage(SaveStage stage, unsigned setAside) {
  return sealed(std::string(kStageWords[static_cast<int>(stage)]) + '\t' +
                std::to_string(setAside));
}

std::string recordLeftover(const Leftover& leftover) {
  const FileIdentity& id = leftover.identity;
  char identity[64];
  (void)std::snprintf(identity, sizeof identity, "\t%lx\t%lx\t%lx\t%lx\t%lx", id.volumeSerial,
                      id.indexHigh, id.indexLow, id.createdHigh, id.createdLow);
  return sealed(std::string(kLeftoverWord) + '\t' + vcore::to_utf8(leftover.name) + identity);
}

RecordReading readSaveRecord(const std::string& bytes, SaveRecord* record, std::size_t* whole) {
  if (std::all_of(bytes.begin(), bytes.end(), [](char byte) { return byte == 0; })) {
    return RecordReading::kCutShort;
  }
  SaveRecord read;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find(kLineEnd, start)) != std::string::npos; start = end + 2) {
    std::string text;
    if (!unsealed(bytes.substr(start, end - start), &text) || !readLine(text, start == 0, &read)) {
      break;
    }
  }
  if (start == 0) return RecordReading::kForeign;
  *record = std::move(read);
  *whole = start;
  return RecordReading::kRecord;
}

namespace {

// The opening of `record`'s save and, past kWriting, its stage.
std::string openingLines(const SaveRecord& record) {
  std::string bytes = recordOpening(record);
  if (record.stage != SaveStage::kWriting) bytes += recordStage(record.stage, record.setAside);
  return bytes;
}

}  // namespace

bool SaveRecordFile::create(const FilePath& path, const SaveRecord& record) {
  constexpr int kFlags = kPlatformFileCreateNew | kPlatformFileRead | kPlatformFileWrite |
                         kPlatformFileNoShareRead | kPlatformFileNoShareWrite;
  // Everything that takes memory comes before the file is made.
  const std::string bytes = openingLines(record);
  path_ = path;
  size_ = 0;
  if (!file_.createFile(path_, kFlags, nullptr, nullptr)) return false;
  if (writeAtEnd(bytes)) return true;
  const KeptLastError cause;
  remove();
  return false;
}

SaveRecordFile::Opening SaveRecordFile::open(const FilePath& path, SaveRecord* record) {
  using namespace winport;
  constexpr int kFlags = kPlatformFileOpenExisting | kPlatformFileRead | kPlatformFileWrite |
                         kPlatformFileNoShareRead | kPlatformFileNoShareWrite;
  PlatformFileError error = kPlatformFileOk;
  path_ = path;
  if (!file_.createFile(path_, kFlags, nullptr, &error)) {
    const DWORD cause = winport::GetLastError();
    if (error == kPlatformFileNotFound || cause == ERROR_PATH_NOT_FOUND) return Opening::kMissing;
    if (!Dir::IsExist(path)) {
      winport::SetLastError(cause);
      return Opening::kFailed;
    }
    winport::SetLastError(ERROR_FILE_EXISTS);
    return Opening::kForeign;
  }
  size_ = file_.getFileSize();
  if (size_ < 0) return Opening::kFailed;
  if (size_ > kLongestRecord) {
    close();
    winport::SetLastError(ERROR_FILE_EXISTS);
    return Opening::kForeign;
  }
  std::string bytes(static_cast<std::size_t>(size_), '\0');
  for (long long done = 0; done < size_;) {
    const int read = file_.readFile(done, &bytes[static_cast<std::size_t>(done)],
                                    static_cast<int>(size_ - done));
    if (read <= 0) return Opening::kFailed;
    done += read;
  }
  std::size_t whole = 0;
  switch (readSaveRecord(bytes, record, &whole)) {
    case RecordReading::kRecord:
      // A line written after bytes that a crash garbled would never be read.
      size_ = static_cast<long long>(whole);
      return Opening::kOpened;
    case RecordReading::kCutShort:
      return Opening::kCutShort;
    case RecordReading::kForeign:
      break;
  }
  close();
  winport::SetLastError(ERROR_FILE_EXISTS);
  return Opening::kForeign;
}

bool SaveRecordFile::openSave(const SaveRecord& record) { return writeAtEnd(openingLines(record)); }

bool SaveRecordFile::append(SaveStage stage, unsigned setAside) {
  return writeAtEnd(recordStage(stage, setAside));
}

bool SaveRecordFile::appendLeftover(const Leftover& leftover) {
  return writeAtEnd(recordLeftover(leftover));
}

bool SaveRecordFile::remove() {
  file_.closeFile();
  return removePath(path_, false);
}

void SaveRecordFile::close() { file_.closeFile(); }

// A line written in part is written again from its start by the next try, so that no torn line
// stands between the record's lines.
bool SaveRecordFile::writeAtEnd(const std::string& bytes) {
  using namespace winport;
  std::string pending = bytes;
  long long end = size_;
  while (!pending.empty()) {
    const int written = file_.writeFile(end, &pending[0], static_cast<int>(pending.size()));
    if (written < 0) return false;
    // A file on a disk takes fewer bytes than offered only when the disk is full.
    if (written == 0) return refuse(ERROR_DISK_FULL);
    end += written;
    pending.erase(0, static_cast<std::size_t>(written));
  }
  size_ = end;
  return file_.flushFile();
}

}  // namespace vellum
