// FilePath under exhausted memory: each allocation of an operation fails in turn. The
// allocation failure must reach the caller, nothing may leak, and a const operation must leave
// its receiver as it was.
#include <htmlwriter/filePath.h>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "failingAllocator.h"
#include "faultTestSupport.h"

namespace {

using vellum::FilePath;
using vellum_test::P;
using vellum_test::runFailingAllocation;
using vellum_test::SameStrings;
using vellum_test::Show;
using vellum_test::W;

// Long enough that every string the operations build lives on the heap.
constexpr std::u16string_view kValue = u"C:\\Documents\\Quarterly\\annual.report-archive\\";
constexpr std::u16string_view kOriginal = u"C:\\Final\\Reports\\annual-2024.webarchive";
constexpr std::u16string_view kNoExtension = u"C:\\Documents\\Quarterly\\annual-report";

struct ConstOperation {
  const char* name;
  std::u16string_view value;
  std::function<void(const FilePath&)> op;
};

TEST(FilePathAllocationTest, ConstOperationsPropagateTheFailureAndKeepTheReceiver) {
  // Arguments are built here, so that only the operations' own allocations fail.
  const vcore::vx_wstring component = W(u"images\\picture001.png");
  const vcore::vx_wstring suffix = W(u"_version-two");
  const vcore::vx_wstring none;
  const vcore::vx_wstring extension = W(u"mhtml-archive");
  const FilePath componentPath = P(u"images\\picture001.png", kOriginal);
  const ConstOperation cases[] = {
      {"copy", kValue, [](const FilePath& p) { FilePath copy(p); }},
      {"StripTrailingSeparators", kValue, [](const FilePath& p) { p.StripTrailingSeparators(); }},
      {"NormalizeWindowsPathSeparators", kValue,
       [](const FilePath& p) { p.NormalizeWindowsPathSeparators(); }},
      {"ToWStringHack", kValue, [](const FilePath& p) { p.ToWStringHack(); }},
      {"DirName", kValue, [](const FilePath& p) { p.DirName(); }},
      {"BaseName", kValue, [](const FilePath& p) { p.BaseName(); }},
      {"BaseNameOriginal", kValue, [](const FilePath& p) { p.BaseNameOriginal(); }},
      {"Extension", kValue, [](const FilePath& p) { p.Extension(); }},
      {"ExtensionOriginal", kValue, [](const FilePath& p) { p.ExtensionOriginal(); }},
      {"RemoveExtension", kValue, [](const FilePath& p) { p.RemoveExtension(); }},
      {"RemoveExtension unchanged", kNoExtension, [](const FilePath& p) { p.RemoveExtension(); }},
      {"RemoveExtensionOriginal", kValue, [](const FilePath& p) { p.RemoveExtensionOriginal(); }},
      {"InsertBeforeExtension", kValue,
       [&](const FilePath& p) { p.InsertBeforeExtension(suffix); }},
      {"InsertBeforeExtension empty suffix", kValue,
       [&](const FilePath& p) { p.InsertBeforeExtension(none); }},
      {"ReplaceExtension", kValue, [&](const FilePath& p) { p.ReplaceExtension(extension); }},
      {"ReplaceExtension to none", kNoExtension,
       [&](const FilePath& p) { p.ReplaceExtension(none); }},
      {"Append string", kValue, [&](const FilePath& p) { p.Append(component); }},
      {"Append path", kValue, [&](const FilePath& p) { p.Append(componentPath); }},
  };
  for (const ConstOperation& c : cases) {
    const FilePath receiver = P(c.value, kOriginal);
    const FilePath before = receiver;
    unsigned long n = 1;
    for (;; ++n) {
      const long live = vellum_test::liveAllocations();
      const auto run = runFailingAllocation(n, [&] { c.op(receiver); });
      const long leaked = vellum_test::liveAllocations() - live;
      EXPECT_TRUE(run.passedOn()) << c.name << ", allocation " << n;
      EXPECT_EQ(leaked, 0) << c.name << ", allocation " << n;
      EXPECT_TRUE(SameStrings(receiver, before)) << c.name << ", allocation " << n;
      if (!run.fired) break;
    }
    EXPECT_GT(n, 1u) << c.name << " allocated nothing: the row tests no failure";
  }
}

TEST(FilePathAllocationTest, ConstructionReleasesWhatItBuilt) {
  const vcore::vx_wstring value = W(kValue);
  const vcore::vx_wstring original = W(kOriginal);
  unsigned long n = 1;
  for (;; ++n) {
    const long live = vellum_test::liveAllocations();
    const auto run = runFailingAllocation(n, [&] { FilePath path(value, original); });
    const long leaked = vellum_test::liveAllocations() - live;
    EXPECT_TRUE(run.passedOn()) << "allocation " << n;
    EXPECT_EQ(leaked, 0) << "allocation " << n;
    if (!run.fired) break;
  }
  EXPECT_EQ(n, 3u) << "one allocation for each string";
}

// operator= copies the value first: a failure leaves the receiver whole, or with the new
// value and its old valueOriginal.
TEST(FilePathAllocationTest, AssignmentFailsWithTheValueCopiedOrNothingCopied) {
  const FilePath source = P(kValue, kOriginal);
  const FilePath old = P(u"D:\\previous\\location\\page.htm", u"D:\\previous\\final\\page.htm");
  for (unsigned long n = 1;; ++n) {
    FilePath target = old;
    const long live = vellum_test::liveAllocations();
    const auto run = runFailingAllocation(n, [&] { target = source; });
    const long grown = vellum_test::liveAllocations() - live;
    EXPECT_TRUE(run.passedOn()) << "allocation " << n;
    if (!run.fired) {
      EXPECT_TRUE(SameStrings(target, source));
      break;
    }
    EXPECT_EQ(target.valueOriginal(), old.valueOriginal()) << "allocation " << n;
    EXPECT_TRUE(target.value() == old.value() || target.value() == source.value())
        << "allocation " << n << ": " << Show(target.value());
    EXPECT_LE(grown, 0) << "allocation " << n;
  }
}

}  // namespace
