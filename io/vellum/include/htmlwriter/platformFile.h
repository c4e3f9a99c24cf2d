// The open-flag set and the error enumeration that File, Dir and the package take and report.
#ifndef HTMLWRITER_PLATFORMFILE_H
#define HTMLWRITER_PLATFORMFILE_H

namespace vellum {

// Bits of an open-flag set (a plain int); bits not listed are ignored. Exactly the
// disposition bits decide how an open treats an existing or missing file: when several are
// set, TruncateExisting beats CreateAlways, which beats OpenAlways, then CreateNew, then
// OpenExisting; a set with none of them opens nothing.
enum PlatformFileFlags {
  kPlatformFileOpenExisting = 0x0001,
  kPlatformFileCreateNew = 0x0002,
  kPlatformFileOpenAlways = 0x0004,
  kPlatformFileCreateAlways = 0x0008,
  kPlatformFileRead = 0x0010,
  kPlatformFileWrite = 0x0020,
  kPlatformFileNoShareRead = 0x0040,
  kPlatformFileNoShareWrite = 0x0080,
  kPlatformFileOverlapped = 0x0100,
  kPlatformFileTemporary = 0x0200,
  kPlatformFileHidden = 0x0400,
  kPlatformFileDeleteOnClose = 0x0800,
  kPlatformFileTruncateExisting = 0x1000,
  kPlatformFileWriteAttributes = 0x2000,
};

// Why an open failed.
enum PlatformFileError {
  kPlatformFileOk = 0,
  kPlatformFileFailed = -1,  // any cause not listed below
  kPlatformFileSharingViolation = -2,
  kPlatformFileExists = -3,
  kPlatformFileNotFound = -4,
  kPlatformFileAccessDenied = -5,
};

}  // namespace vellum

#endif  // HTMLWRITER_PLATFORMFILE_H
