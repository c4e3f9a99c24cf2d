// vellum::PageSave: a document saved as a Web page, its main file and its companion folder as
// one save.
//
// The page is two names in one folder: the main file (report.htm) and its companion folder
// (report.files). A page save writes a whole new page and puts it in the old one's place as one:
// afterwards both names hold the new page, or, when the save fails, is abandoned or is cut short
// by a crash, the old page as it was (for a new page: nothing). The host names the page and fills
// the package (pack()) as it fills an HtmlPack; the save chooses where the package is written,
// puts it in place or removes it, and sets right what a crash left.
//
// Where it writes. A page that exists (its main file, its folder or both) is written beside it
// under the first pair of working names that nothing bears: report~1.htm with report~1.files,
// then report~2, and so on to report~999. A new page is written under its own names. From
// begin() to the end of the save a record of it stands beside the page, report.~save (the
// folder's name with ".~save" for ".files"): it names what the save made and what it set aside,
// and it is the only ground on which anything is ever moved or removed, so a name the save did
// not make (a user's report.~1, a link) is never touched. The record is held open while the save
// runs: a second save of the same page fails rather than meddle.
//
// Durability. commit() returns true only once the new page is on the disk under both names:
// every part's data, the main file's, the entries of every folder holding parts and those of
// the page's own folder. At every moment, crash or not, the page's names hold the old page
// whole, the new one whole, or a state that recover() (which begin() runs first) takes back to
// one of them, leaving no working name, set-aside copy or record of that save.
//
// The last error: after a false, GetLastError gives the cause of the step that failed, never that
// of the tidying after it: the system's code when it refused (ERROR_ACCESS_DENIED for a
// read-only main file or one that is a folder, ERROR_SHARING_VIOLATION for a page another save
// holds, ERROR_DISK_FULL, ...); ERROR_ALREADY_EXISTS when a file stands under the folder's name;
// ERROR_FILENAME_EXCED_RANGE for a main file or working name past MAX_PATH;
// ERROR_INVALID_NAME for a page whose path names a device (CON, NUL, COM1, ...) or holds a ".."
// component; ERROR_FILE_EXISTS when every working name is taken or the record's name holds a
// file that is not a record; ERROR_INVALID_FUNCTION for a call the save's state does not allow.
//
// Memory running out raises std::bad_alloc from any call but the destructor, leaving what
// recover() takes back to one whole page. Not copyable; used by one thread at a time. Destroying
// a save that is still open abandons it.
#ifndef HTMLWRITER_PAGESAVE_H
#define HTMLWRITER_PAGESAVE_H

#include <memory>

#include <htmlwriter/export.h>
#include <htmlwriter/filePath.h>
#include <htmlwriter/htmlPack.h>

namespace vellum {

// What recover() found, and what it did.
enum class PageRecovery {
  kNothing,     // no save of the page had been left unfinished
  kRolledBack,  // an unfinished save was undone: the page stands as it did before it
  kCompleted,   // a save that had begun putting the new page in place was finished
  kFailed,      // a step was refused (GetLastError says why); the record stays for another try
};

class VELLUM_API PageSave {
 public:
  PageSave();
  // Abandons a save that is still open (its result is dropped; should memory run out, the record
  // stays for recovery).
  ~PageSave();
  PageSave(const PageSave&) = delete;
  PageSave& operator=(const PageSave&) = delete;

  // Opens a save of the page whose main file is page.value(); the main file's folder must
  // exist. Runs recover() first, then writes the record and creates the package: the main file
  // and the companion folder, under the working names when the page exists. False, with nothing
  // left on disk of this save, when recovery fails, the page's path names a device or climbs
  // with "..", a folder stands under the main file's name or a file under the folder's, a save
  // is already open on this object, or the package cannot be made.
  bool begin(const FilePath& page);

  // The package to fill, as an HtmlPack is filled: mainPart(), createPart(), getPackDir() (which
  // gives the final folder's name for the links). Valid from a true begin() until the save ends;
  // its parts are closed by commit() and abandon(). Ending it through the package
  // (endHandleOverrideSave, createPack, resetPartMap) is the save's, not the host's.
  HtmlPack& pack();

  // Begun, and neither committed nor abandoned.
  bool isOpen() const;
  // The page's main file (its final name), and where this save writes it: the working name, or
  // the final name again for a new page. Empty before begin().
  FilePath page() const;
  FilePath workingFile() const;
  // True when the save writes beside an existing page.
  bool replacesPage() const;

  // Puts the new page in place of the old one. Before anything moves: a folder under the main
  // file's name, a read-only main file or a file under the folder's name gives false with the
  // page and the working copy as they were and every part open, as does a failed flush. Then
  // the parts are closed and the names moved (the old folder to a set-aside name, the written
  // folder and the working main file to the final names); should a move be refused (the old
  // main file held open by another program, say), the earlier ones are undone, and false leaves
  // the old page whole with the working copy beside it, to commit again or abandon. True once the
  // new page is on the disk; the old folder is removed then (a set-aside copy that resists
  // removal stays under its record, for the next save of the page to remove). False too when
  // the final flush fails once the names have moved: the new page then stands in place, and
  // the record stays until recover() or the next save makes sure of it.
  bool commit();

  // Ends an open save without keeping it: closes the parts and removes the working copy (for a
  // new page, what the save made under the final names) and the record, with any move a failed
  // commit left undone; nothing else. True when the page stands as it did before the save.
  bool abandon();

  // Sets right a save of `page` (its main file's path) that a crash or a failed end left
  // unfinished, from its record: undoes it, or finishes it once it had begun putting the new page
  // in place, so that the page's names hold one whole page, the old or the new, and no name of
  // that save remains. A record that a crash cut short while it was being written (empty or all
  // zeros) is removed as the nothing it stood for. kFailed, with the record kept, when a step is
  // refused, when another save holds the page, or when the record's name holds something that
  // is not a record (ERROR_FILE_EXISTS; it is left alone).
  static PageRecovery recover(const FilePath& page);

 private:
  class Progress;
  std::unique_ptr<Progress> progress_;
};

}  // namespace vellum

#endif  // HTMLWRITER_PAGESAVE_H
