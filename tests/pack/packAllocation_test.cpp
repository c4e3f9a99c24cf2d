// The package when memory runs short, seen through the tests' failing allocator: one chosen
// allocation of the whole process, winport's included, fails and the ones after it succeed
// again. Each test walks the failing allocation through every allocation that its calls make.
#include <htmlwriter/htmlPack.h>

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <string>

#include "packTestSupport.h"
#include "support/failingAllocator.h"
#include "support/tempDrive.h"

namespace vellum_test {
namespace {

using vellum::HtmlPack;
using Names = std::set<std::string>;

// Fails allocation `failing` (0: the first) of the whole process while it lives. A failure inside
// a system call comes back from the call as a failure value rather than as std::bad_alloc, so
// only fired() tells when every allocation has had its turn.
class Refusal : public FailNthAllocation {
 public:
  explicit Refusal(long failing)
      : FailNthAllocation(static_cast<unsigned long>(failing) + 1, Reach::kWholeProcess) {}
};

// Whichever allocation fails, once the package is gone no file is left open and the host's
// stream holds only its own reference.
TEST(PackAllocationTest, MakingPartsLeaksNothing) {
  struct Case {
    const char* name;
    void (*build)(HtmlPack& pack, CountingStream& stream);
  } cases[] = {
      {"from a path, a part twice under one key",
       [](HtmlPack& pack, CountingStream&) {
         pack.createPack(P("T:\\docs\\x1.htm", "T:\\docs\\report.htm"), 0);
         pack.createPart(P("image001.png"));
         pack.createPart(P("image001.png"));
       }},
      {"over a stream twice, then from a path",
       [](HtmlPack& pack, CountingStream& stream) {
         pack.createPack(&stream, P("T:\\docs\\x1.htm", "T:\\docs\\report.htm"), 0);
         pack.createPart(P("image001.png"));
         pack.createPack(&stream, P("T:\\docs\\x2.htm"), 0);
         pack.createPack(P("T:\\docs\\x3.htm"), 0);
       }},
  };
  for (const Case& c : cases) {
    long failing = 0;
    for (;; ++failing) {
      TempDrive drive;
      drive.mkdir("docs");
      const std::size_t handles = OpenHandles();
      CountingStream stream;
      bool reached = false;
      {
        HtmlPack pack;
        Refusal refusal(failing);
        try {
          c.build(pack, stream);
        } catch (const std::bad_alloc&) {
        }
        reached = refusal.fired();
      }
      ASSERT_EQ(OpenHandles(), handles) << c.name << ", allocation " << failing << " failing";
      ASSERT_EQ(stream.refs(), 1u) << c.name << ", allocation " << failing << " failing";
      if (!reached) break;
    }
    EXPECT_GT(failing, 0) << c.name;
  }
}

// Whichever allocation fails, the folder under the final name holds either the old files or the
// new ones, and new files that are not there are still in the written folder.
TEST(PackAllocationTest, AnEndOfSaveCutShortKeepsEveryFolderWhole) {
  const Names oldFiles{"old.png", "stale.css"}, newFiles{"filelist.xml", "image001.png"};
  struct Case {
    const char* name;
    bool oldFolder;
    bool commit;
  } cases[] = {
      {"commit over an old folder", true, true},
      {"commit without an old folder", false, true},
      {"abandon", true, false},
  };
  for (const Case& c : cases) {
    long failing = 0;
    for (;; ++failing) {
      SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(failing) + " failing");
      TempDrive drive;
      drive.mkdir("docs");
      if (c.oldFolder) {
        drive.write("docs/report.files/old.png", "old png");
        drive.write("docs/report.files/stale.css", "old css");
      }
      const std::size_t handles = OpenHandles();
      bool reached = false;
      {
        HtmlPack pack(P("T:\\docs\\x1.htm", "T:\\docs\\report.htm"), 0);
        ASSERT_TRUE(WriteThroughStream(pack.createPart(P("image001.png")), "new png"));
        ASSERT_TRUE(WriteThroughStream(pack.createPart(P("filelist.xml")), "new list"));
        Refusal refusal(failing);
        try {
          pack.endHandleOverrideSave(c.commit);
        } catch (const std::bad_alloc&) {
        }
        reached = refusal.fired();
      }
      ASSERT_EQ(OpenHandles(), handles);
      const Names final = drive.names("docs/report.files");
      if (final == newFiles) {
        ASSERT_EQ(drive.read("docs/report.files/image001.png"), "new png");
      } else {
        ASSERT_EQ(final, c.oldFolder ? oldFiles : Names{});
        if (c.oldFolder) {
          ASSERT_EQ(drive.read("docs/report.files/old.png"), "old png");
        }
        if (c.commit) {
          ASSERT_EQ(drive.names("docs/x1.files"), newFiles);
        }
      }
      if (!reached) {
        EXPECT_EQ(final, c.commit ? newFiles : oldFiles) << "the call that ran through";
        break;
      }
    }
    EXPECT_GT(failing, 0) << c.name;
  }
}

}  // namespace
}  // namespace vellum_test
