// An override save ready to end, set up afresh in its own folder of a test drive: the old
// document's companion folder report.files (three files, one of which this save does not
// write) unless the scene has none, and a package written under the working name x1.htm with
// the final name report.htm, its main part and two parts written through their streams.
#ifndef TESTS_RELIABILITY_OVERRIDESAVESCENE_H
#define TESTS_RELIABILITY_OVERRIDESAVESCENE_H

#include <memory>
#include <string>

#include <htmlwriter/htmlPack.h>

#include "support/tempDrive.h"

namespace vellum_test {

class OverrideSaveScene {
 public:
  // Where both folders stand after the package's end.
  enum class Outcome {
    kOldInPlace,   // the final name holds the old folder (or nothing, without one); the
                   // written folder is whole under its working name
    kNewInPlace,   // the final name holds exactly the written files
    kOldSetAside,  // the old folder is whole under a sibling name, the written one under its
                   // working name, and nothing under the final name
    kLost,         // anything else
  };

  // With `firstNameTaken`, a file bears the first name the old folder would be set aside under,
  // which the move finds taken.
  OverrideSaveScene(const TempDrive& drive, const std::string& folder, bool withOldFolder,
                    bool firstNameTaken = false);

  vellum::HtmlPack& pack() { return *pack_; }
  // Destroys the package, closing whatever it still holds open.
  void closePackage() { pack_.reset(); }

  Outcome outcome() const;
  // No folder under the working name.
  bool writtenGone() const;
  // The final name holds the old folder whole (nothing, in a scene without one).
  bool oldFolderKept() const;
  // A set-aside copy of the old folder is still there.
  bool setAsideLeft() const;
  // The commit's record, report.~save, is still there.
  bool recordLeft() const;
  // The main file is there with the written contents.
  bool mainFileKept() const;

 private:
  std::string rel(const std::string& name) const { return folder_ + "/" + name; }

  const TempDrive& drive_;
  std::string folder_;
  bool withOldFolder_;
  std::unique_ptr<vellum::HtmlPack> pack_;
};

const char* outcomeName(OverrideSaveScene::Outcome outcome);

// A name under which a commit sets the old folder report.files aside: report.~1, report.~2, ...
bool isSetAsideName(const std::string& name);

// The ways a package's save can end, with or without an old folder to replace, and with the
// first set-aside name taken.
struct SaveEnding {
  const char* name;
  bool commit;
  bool oldFolder;
  bool firstNameTaken;
};
inline constexpr SaveEnding kSaveEndings[] = {
    {"commit over an old folder", true, true, false},
    {"commit over an old folder, the first set-aside name taken", true, true, true},
    {"commit without an old folder", true, false, false},
    {"abandon", false, true, false},
};

}  // namespace vellum_test

#endif  // TESTS_RELIABILITY_OVERRIDESAVESCENE_H
