// vellum::HtmlPack: a document saved as a Web page, a main HTML file and its companion folder.
//
// The folder stands beside the main file and is named after it without its extension,
// followed by ".files" (report.htm, report.files). A path's value is where this save writes;
// its valueOriginal, when not empty, is the name the document bears when the save is done, from
// which every name that the package's files use for one another is made. The package owns its
// parts; the host borrows part pointers, which stay good until the next resetPartMap (also the
// one inside endHandleOverrideSave) or the package's destruction. Nothing on disk is deleted by
// destroying a package. Not copyable; used by one thread at a time.
//
// The package makes the files and folders and hands out their streams; it writes no byte of
// them: the host writes the main HTML, filelist.xml and every supporting file. Renaming the main
// file from its working name to its final one is the host's as well (PageSave does it for a host
// that saves both names as one). After a false or a null of createPack, createPart or
// endHandleOverrideSave, GetLastError gives the cause of the step that failed, never that of the
// tidying after it: the system's code where the system refused, else the library's own
// (ERROR_INVALID_NAME for a device's name or a ".." component, ERROR_FILENAME_EXCED_RANGE for a
// path past the limits, ERROR_ALREADY_EXISTS for a file under the folder's name,
// ERROR_INVALID_PARAMETER for an absolute part path or a null stream, ERROR_INVALID_FUNCTION
// when there is nothing to end or no folder to put a part in).
#ifndef HTMLWRITER_HTMLPACK_H
#define HTMLWRITER_HTMLPACK_H

#include <memory>
#include <unordered_map>
#include <vector>

#include <htmlwriter/dir.h>
#include <htmlwriter/export.h>
#include <htmlwriter/filePath.h>
#include <htmlwriter/htmlPart.h>
#include <vcore/vx_wstring.h>
#include <winport/com.h>

namespace vellum {

class SaveRecordFile;
struct SaveRecord;

class VELLUM_API HtmlPack {
 public:
  // Parts by their keys, compared exactly.
  using PartMap = std::unordered_map<vcore::vx_wstring, HtmlPart*>;
  using iterator = PartMap::iterator;
  using const_iterator = PartMap::const_iterator;

  // No main part, no folder, no parts.
  HtmlPack();
  // As HtmlPack(), then createPack(path, skipPackDir); mainPart() is null when the main file
  // could not be made.
  HtmlPack(const FilePath& path, int skipPackDir);
  // Destroys every part; leaves every file and folder on disk.
  ~HtmlPack();
  HtmlPack(const HtmlPack&) = delete;
  HtmlPack& operator=(const HtmlPack&) = delete;

  // Creates the main file at path.value() (truncating an existing one), enters the main part
  // under "../" and the main file's final name and, unless skipPackDir is non-zero, creates
  // the companion folder (with missing parents) and records its final name. True on success;
  // a failure leaves in place what was made. False with nothing created (the last error
  // ERROR_INVALID_NAME) when a component of either of the path's strings is a Windows device
  // name, by the rules of createPart, on every platform.
  bool createPack(const FilePath& path, int skipPackDir);
  // The same over a main file that the host holds as a stream: nothing is created for the main
  // file, and the main part wraps `stream` (one reference taken) without a key or a map entry.
  // False, with nothing changed, for a null stream.
  bool createPack(IStream* stream, const FilePath& path, int skipPackDir);

  // Creates the file `rel` (relative, without "..") inside the companion folder, truncating an
  // existing one, and enters its part under rel.value(), replacing a part of that key in the
  // map. Null, with nothing created, when the package has no folder recorded, `rel` is absolute
  // or climbs out, a component of `rel` is a Windows device name (CON, PRN, AUX, NUL, COM1 to
  // COM9, LPT1 to LPT9, the digit also as a superscript 1 to 3, in any case, also with an
  // extension or trailing dots or spaces; on every platform), or the file cannot be opened.
  // Makes no folders.
  HtmlPart* createPart(const FilePath& rel);
  // The part whose key equals rel.value() exactly, or null.
  HtmlPart* findPart(const FilePath& rel);

  // Every entry once, in the map's own (hash) order; valid until the next createPack,
  // createPart or resetPartMap.
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  // Entries in the map; the main part of a package made from a path counts.
  unsigned int size() const;
  bool empty() const;

  // The main part; null before createPack has made one and after a reset destroyed it.
  HtmlPart* mainPart();
  // A copy of the path given to the last createPack, both strings.
  FilePath path() const;
  // The companion folder's final name alone (report.files); empty when none was recorded.
  FilePath getPackDir() const;
  // The main part holds an open file and the companion folder exists.
  bool isValid();

  // Destroys every part of the map (closing their files) and the parts it no longer reaches, and
  // empties it. The main part of a package made over a stream stays until the package goes.
  void resetPartMap();

  // Ends a save written under a working name. commit: the written folder replaces the folder
  // under its final name; otherwise the written folder is deleted. True when that was done;
  // false when there was nothing to do or it failed. Nothing to do: no final name, names equal
  // without regard to case, no written folder, or a written folder that the system shows to be
  // the folder under the final name spelled another way (either separator, "." or ".."
  // components, doubled separators, letter case, a short name), or cannot tell from it; then
  // nothing is deleted, moved or closed, for either ending. A commit sets an old folder under
  // the final name aside, in the same parent folder, under the first free name of report.~1,
  // report.~2, ... up to report.~999 (for report.files: never longer than the final name,
  // passing over names that are taken, also by entries the existence tests cannot see), and
  // removes it only once the written folder stands in its place: when the old folder cannot be
  // set aside, nothing is closed or moved; when the written folder cannot be moved, or memory
  // runs out before it stands in place, the old one is put back. The parts are destroyed (their
  // files closed) just before the written folder is moved or deleted; a call that stops earlier
  // leaves them usable.
  //
  // Before the old folder moves, the commit writes a record of what it moves beside the folder
  // (report.~save, which stays until the old folder is gone): a later commit over the document,
  // or a page save of it (pageSave.h), sets right from that record alone what a commit cut short
  // left, putting the old folder back or removing it. Nothing else beside the folder is ever
  // taken for the library's: a folder the user named report.~1 stays. A set-aside folder that
  // cannot be removed stays under its set-aside name and its record, and the commit is still
  // done; the next commit over the document removes it.
  //
  // A commit is durable: true means the new folder is on the disk under the final name and
  // survives a crash or a power cut. Before anything moves, every part's data (the main part's
  // included, when the package made the main file), then the entries of every folder holding
  // parts, the deepest first and the written folder last, are flushed to the disk; a failed flush
  // gives false with nothing moved, deleted or closed. After the moves the folders they changed
  // are flushed before the old folder is removed; a failed flush there gives false with the
  // written folder under the final name and the old one under its set-aside name. At every moment
  // of a commit, cut short by a crash or not, the final name holds the whole old folder or the
  // whole new one, or the old one stands whole under its recorded set-aside name.
  //
  // What no commit of a folder can make atomic: the page is two names, the main file and this
  // folder. A host that keeps both names in step uses PageSave, which commits the main file with
  // its folder; a host that moves the main file itself does so with one
  // MoveFileExW(working, final, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) once this
  // returns true, and a crash between the two leaves the old main file beside the new folder.
  bool endHandleOverrideSave(bool commit);

 private:
  // Destroys a part; only the package may.
  struct PartDeleter {
    void operator()(HtmlPart* part) const;
  };
  using PartHolder = std::unique_ptr<HtmlPart, PartDeleter>;

  // Enters `part` under its path; a part it displaces is retained.
  HtmlPart* enterPart(PartHolder part);
  // Retains the main part of a package made over a stream before another main part comes.
  void retireStreamPart();
  // The page save ends the package's save itself.
  friend class PageSave;

  // Takes `path` as the main path; false (ERROR_INVALID_NAME) when it names a device.
  bool takeMainPath(const FilePath& path);
  // A part that owns `file`.
  static PartHolder partOf(std::unique_ptr<File> file);
  // No part: the library's own refusal, with `error` as the last error.
  static HtmlPart* refusedPart(winport::DWORD error);
  // Moves the written folder over the existing folder `target`, which is set aside meanwhile,
  // under the record of `earlier` saves (open in `record` when it holds leftovers of theirs).
  bool replaceFolder(const FilePath& target, SaveRecordFile& record, const SaveRecord& earlier);
  // Writes every part's data and the entries of the folders holding them (the written folder's
  // last) to the disk; false at the first failure, with every part still open.
  bool flushWritten();
  // The folders inside the written folder that hold parts, the deepest first.
  std::vector<FilePath> foldersHoldingParts() const;

  HtmlPart* mainPart_;
  Dir packDir_;
  FilePath mainPath_;
  PartMap partMap_;
  // The main part of a package made over a stream, which is in no map: it lives as long as the
  // package, unless a later createPack retires it.
  PartHolder streamPart_;
  // Parts the package made that nothing reaches any more: displaced by a later part under the
  // same key, or an earlier stream main part. Destroyed with the map.
  std::vector<PartHolder> retainedParts_;
};

}  // namespace vellum

#endif  // HTMLWRITER_HTMLPACK_H
