#include "pageReplay.h"

#include <htmlwriter/htmlPack.h>
#include <htmlwriter/pageSave.h>

#include <winport/fileapi.h>

#include "changeRecorder.h"
#include "pack/packTestSupport.h"
#include "persistenceModel.h"
#include "scratchTree.h"
#include "support/testPlatform.h"

namespace vellum_test {

namespace {

// The page's main file, from the drive's root: report.htm beside a package's folder.
std::string mainFileOf(const Page& page) {
  if (!page.mainFile.empty()) return page.mainFile;
  const std::string folder = page.folder;
  return folder.substr(0, folder.rfind('.')) + ".htm";
}

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

std::string scratchRoot(const std::filesystem::path& root) {
  return std::filesystem::path(windowsPathOf(root, 'R')).u8string();
}

void recover(const std::string& mainFile) {
  vellum::PageSave::recover(vellum::FilePath(vcore::from_utf8(mainFile), {}));
}

// Recovery over a crash state and the settled page it must leave; `committed(whole)` tells
// whether the commit counts as reported for a crash after the trace's last step or not.
template <typename Committed>
CrashRecovery recoveryOf(const Page& page, Committed committed) {
  return {[&page](const std::filesystem::path& root) { recover(pageMainFileIn(root, page)); },
          [&page, committed](const Tree& drive, bool whole) {
            return settledPageViolation(drive, page, committed(whole));
          }};
}

CrashCheck standingCheck(const Page& page, bool committed) {
  return [&page, committed](const Tree& drive, bool whole) {
    return pageViolation(drive, page, whole && committed);
  };
}

// The second save, as replaySaveThenSaveAgain makes it.
class SecondSave {
 public:
  explicit SecondSave(const Page& first) : first_(first), page_(first) {
    page_.written = packageVersion(3, "third");
    const std::string at = parentOf(first.workingFile);
    if (first.mainFile.empty()) {
      page_.workingFile = at + "x2.htm";
      page_.workingFolder = at + "x2.files";
    } else {
      page_.workingFile = at + "report~1.htm";
      page_.workingFolder = at + "report~1.files";
    }
  }

  void run(const std::filesystem::path& root) {
    const std::string base = scratchRoot(root);
    saved_ = first_.mainFile.empty() ? commitPackage(base) : savePage(base);
    error_ = saved_ ? 0 : winport::GetLastError();
  }

  std::string check(const Tree& drive) const {
    if (saved_) return settledPageViolation(drive, page_, true);
    const std::string record = parentOf(first_.folder) + "report.~save";
    const std::optional<std::string> bytes = fileAt(drive, record);
    if (!bytes || bytes->find("vellum-save") != std::string::npos) {
      return "the second save failed (error " + std::to_string(error_) + ")";
    }
    const std::string wrong = settledPageViolation(drive, first_, false);
    return wrong.empty() ? wrong : "the second save failed over a garbled record, and " + wrong;
  }

 private:
  bool savePage(const std::string& base) const {
    vellum::PageSave save;
    if (!save.begin(P(libraryPath(base, page_.mainFile)))) return false;
    const std::string mainFile = vcore::to_utf8(save.workingFile().value());
    const std::string folder = mainFile.substr(0, mainFile.rfind('.')) + ".files";
    return writePackage(save.pack(), folder, page_.written) && save.commit();
  }

  bool commitPackage(const std::string& base) const {
    vellum::HtmlPack pack(
        P(libraryPath(base, page_.workingFile), libraryPath(base, mainFileOf(page_))), 0);
    return writePackage(pack, libraryPath(base, page_.workingFolder), page_.written) &&
           pack.endHandleOverrideSave(true);
  }

  const Page& first_;
  Page page_;
  bool saved_ = false;
  unsigned long error_ = 0;
};

void accumulate(ReplayResult* total, const ReplayResult& more, const std::string& prefix) {
  total->crashPoints += more.crashPoints;
  total->states += more.states;
  total->checked += more.checked;
  total->violationCount += more.violationCount;
  for (const std::string& violation : more.violations) {
    if (total->violations.size() < 5) total->violations.push_back(prefix + violation);
  }
}

}  // namespace

std::string pageMainFileIn(const std::filesystem::path& root, const Page& page) {
  return libraryPath(scratchRoot(root), mainFileOf(page));
}

ReplayResult replaySave(const RecordedSave& save, const Trace& trace,
                        std::initializer_list<Model> models, const Sampling& sampling) {
  const bool committed = save.committed;
  const CrashRecovery recovery =
      recoveryOf(save.page, [committed](bool whole) { return whole && committed; });
  return replayCrashes(trace, save.initial, models, standingCheck(save.page, save.committed),
                       sampling, &recovery);
}

ReplayResult replaySaveThenSaveAgain(const RecordedSave& save, std::initializer_list<Model> models,
                                     const Sampling& sampling) {
  SecondSave second(save.page);
  const CrashRecovery saveAgain{[&](const std::filesystem::path& root) { second.run(root); },
                                [&](const Tree& drive, bool) { return second.check(drive); }};
  return replayCrashes(save.trace, save.initial, models, standingCheck(save.page, save.committed),
                       sampling, &saveAgain);
}

ReplayResult replayCutShortRecoveries(const TempDrive& drive, const RecordedSave& save,
                                      std::initializer_list<Model> models, const Sampling& states,
                                      const Sampling& recoveryStates) {
  ReplayResult total;
  ReplayResult outer;
  ScratchTree onDrive(drive.root());
  const std::string mainFile =
      libraryPath(std::string(1, drive.letter()) + ":\\", mainFileOf(save.page));
  const auto recordRecovery = [&](const CrashedTree& crash) {
    const Tree state = onDrive.materialise(crash.tree);
    Trace trace;
    {
      ChangeRecorder recorder(drive.letter());
      recover(mainFile);
      trace = recorder.trace();
    }
    onDrive.reread();
    const bool committed = crash.whole && save.committed;
    // Every crash of the recovery counts as one after the save's last step when the save's
    // commit had reported success.
    const CrashRecovery recovery = recoveryOf(save.page, [committed](bool) { return committed; });
    const CrashCheck check = [&](const Tree& tree, bool) {
      return pageViolation(tree, save.page, committed);
    };
    accumulate(&total, replayCrashes(trace, state, models, check, recoveryStates, &recovery),
               "recovering after a " + crash.description + ", ");
    return true;
  };
  std::string error;
  if (!forEachCrash(save.trace, save.initial, models, states, recordRecovery, &outer, &error)) {
    total.violationCount = 1;
    total.violations.push_back(error);
  }
  return total;
}

bool seenInTheWeakModel(const RecordedSave& save, const Trace& changed, std::size_t from) {
  // A trace that does not replay would count as seen.
  if (!PersistenceModel(changed, save.initial).error().empty()) return false;
  Sampling sampling;
  sampling.fromOperation = from;
  sampling.untilViolation = true;
  return replaySave(save, changed, {Model::kWeak}, sampling).violationCount > 0;
}

std::string firstViolation(const ReplayResult& result) {
  return result.violations.empty() ? std::string("none") : result.violations.front();
}

}  // namespace vellum_test
