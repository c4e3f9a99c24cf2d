// FilePath under exhausted memory: each allocation of an operation fails in turn. The
// allocation failure must reach the caller, nothing may leak, and a const operation must leave
// its receiver as it was; the objects an operation fills or extends are left as its header says.
#include <htmlwriter/filePath.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/failingAllocator.h"
#include "support/unitStrings.h"

namespace {

using vcore::vx_wstring;
using vellum::FilePath;
using vellum_test::FaultRun;
using vellum_test::P;
using vellum_test::runFailingAllocation;
using vellum_test::SameStrings;
using vellum_test::Show;
using vellum_test::W;

// Long enough that every string the operations build lives on the heap.
constexpr std::u16string_view kValue = u"C:\\Documents\\Quarterly\\annual.report-archive\\";
constexpr std::u16string_view kOriginal = u"C:\\Final\\Reports\\annual-2024.webarchive";
constexpr std::u16string_view kNoExtension = u"C:\\Documents\\Quarterly\\annual-report";

// Calls `attempt(n)`, which runs an operation with its n-th allocation failing and checks the
// state it leaves, for n = 1, 2, ... until a run reaches no failure; each run must pass the
// failure on and free all it allocated, what `attempt` set up included. Returns the number
// of runs.
template <class Attempt>
unsigned long FailEachAllocationInTurn(const std::string& name, Attempt&& attempt) {
  for (unsigned long n = 1;; ++n) {
    const long live = vellum_test::liveAllocations();
    const FaultRun run = attempt(n);
    EXPECT_TRUE(run.passedOn()) << name << ", allocation " << n;
    EXPECT_EQ(vellum_test::liveAllocations() - live, 0) << name << ", allocation " << n;
    if (!run.fired) return n;
  }
}

// `root` followed by `count` names, each long enough to live on the heap.
vx_wstring Deep(std::u16string_view root, int count) {
  vx_wstring value = W(root);
  for (int i = 0; i < count; ++i) {
    value += W(u"\\directory-");
    value += static_cast<unsigned short>('0' + i / 10);
    value += static_cast<unsigned short>('0' + i % 10);
  }
  return value;
}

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
      // The copy is the operation measured.
      // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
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
    const unsigned long runs = FailEachAllocationInTurn(c.name, [&](unsigned long n) {
      const FaultRun run = runFailingAllocation(n, [&] { c.op(receiver); });
      EXPECT_TRUE(SameStrings(receiver, before)) << c.name << ", allocation " << n;
      return run;
    });
    EXPECT_GT(runs, 1u) << c.name << " allocated nothing: the row tests no failure";
  }
}

TEST(FilePathAllocationTest, ConstructionReleasesWhatItBuilt) {
  const vcore::vx_wstring value = W(kValue);
  const vcore::vx_wstring original = W(kOriginal);
  const unsigned long runs = FailEachAllocationInTurn("construction", [&](unsigned long n) {
    return runFailingAllocation(n, [&] { FilePath path(value, original); });
  });
  EXPECT_EQ(runs, 3u) << "one allocation for each string";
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

// More components than the walks hold without allocating.
constexpr int kManyNames = 40;

struct ComponentsCase {
  const char* name;
  vx_wstring value;
  std::vector<vx_wstring> held;  // the vector's contents before the call
};

// GetComponents reuses the strings the vector holds: a failure may strike in the middle of
// the list, and must leave the vector empty rather than half rewritten.
TEST(FilePathAllocationTest, GetComponentsLeavesTheVectorEmptyOrComplete) {
  const ComponentsCase cases[] = {
      {"drive path, empty vector", W(u"C:\\first directory\\second directory\\third.txt"), {}},
      {"UNC path, vector holding more short strings",
       W(u"\\\\server-name\\share-name\\folder-name"),
       {W(u"a"), W(u"b"), W(u"c"), W(u"d"), W(u"e"), W(u"f")}},
      {"relative path, vector holding one long string",
       W(u"..\\parent-folder\\..\\document.html"),
       {W(u"held before the call, long enough to allocate")}},
      {"more names than held inline", Deep(u"C:", kManyNames), {}},
  };
  for (const ComponentsCase& c : cases) {
    const FilePath receiver(c.value, W(kOriginal));
    const FilePath before = receiver;
    std::vector<vx_wstring> expected;
    receiver.GetComponents(&expected);
    const unsigned long runs = FailEachAllocationInTurn(c.name, [&](unsigned long n) {
      std::vector<vx_wstring> components = c.held;
      const FaultRun run = runFailingAllocation(n, [&] { receiver.GetComponents(&components); });
      EXPECT_TRUE(SameStrings(receiver, before)) << c.name << ", allocation " << n;
      if (run.fired) {
        EXPECT_TRUE(components.empty())
            << c.name << ", allocation " << n << ": " << components.size() << " components";
      } else {
        EXPECT_EQ(components, expected) << c.name;
      }
      return run;
    });
    EXPECT_GT(runs, 1u) << c.name << " allocated nothing: the row tests no failure";
  }
}

struct RelativeCase {
  const char* name;
  vx_wstring parent;
  vx_wstring child;
  std::u16string_view extend;  // the value of the path to extend; its valueOriginal is kOriginal
  bool extends;                // the child lies below: only then does the call take memory
};

// AppendRelativePath builds the extended value aside: a failure leaves the path to extend
// with both its strings, and leaves parent and child as they were. A child that does not lie
// below is told without memory.
TEST(FilePathAllocationTest, AppendRelativePathLeavesThePathToExtendUntouched) {
  const RelativeCase cases[] = {
      {"drive child", W(u"C:\\first directory"),
       W(u"C:\\first directory\\second directory\\third.txt"), u"a base long enough to allocate",
       true},
      {"into the current directory", W(u"reports-folder"),
       W(u"reports-folder\\annual-report\\summary.html"), u".", true},
      {"UNC child", W(u"\\\\server-name\\share-name"),
       W(u"\\\\server-name\\share-name\\folder-name\\page.htm"), u"D:\\mirror-of-share", true},
      {"many names", Deep(u"C:", kManyNames - 5), Deep(u"C:", kManyNames), u"E:\\copy-destination",
       true},
      {"not below, many names", Deep(u"C:", kManyNames), Deep(u"C:", kManyNames - 5),
       u"E:\\copy-destination", false},
      {"other drive, many names", Deep(u"D:", kManyNames - 5), Deep(u"C:", kManyNames),
       u"E:\\copy-destination", false},
  };
  for (const RelativeCase& c : cases) {
    const FilePath parent(c.parent, W(kOriginal));
    const FilePath child(c.child, W(kOriginal));
    const FilePath parentBefore = parent;
    const FilePath childBefore = child;
    const FilePath untouched = P(c.extend, kOriginal);
    FilePath expected = untouched;
    const bool below = parent.AppendRelativePath(child, &expected);
    const unsigned long runs = FailEachAllocationInTurn(c.name, [&](unsigned long n) {
      FilePath path = untouched;
      bool result = false;
      const FaultRun run =
          runFailingAllocation(n, [&] { result = parent.AppendRelativePath(child, &path); });
      EXPECT_TRUE(SameStrings(parent, parentBefore)) << c.name << ", allocation " << n;
      EXPECT_TRUE(SameStrings(child, childBefore)) << c.name << ", allocation " << n;
      if (run.fired) {
        EXPECT_TRUE(SameStrings(path, untouched))
            << c.name << ", allocation " << n << ": " << Show(path.value());
      } else {
        EXPECT_EQ(result, below) << c.name;
        EXPECT_TRUE(SameStrings(path, expected)) << c.name << ": " << Show(path.value());
      }
      return run;
    });
    EXPECT_EQ(runs > 1, c.extends) << c.name << (c.extends ? " took no memory" : " took memory");
  }
}

struct QueryCase {
  const char* name;
  vx_wstring receiver;
  vx_wstring argument;
  std::function<bool(const FilePath& receiver, const FilePath& argument)> query;
};

// The yes-or-no questions about components take no memory: with every allocation failing
// they give the plain call's answer and change neither path.
TEST(FilePathAllocationTest, ComponentQueriesTakeNoMemory) {
  const auto isParent = [](const FilePath& p, const FilePath& child) { return p.IsParent(child); };
  const auto referencesParent = [](const FilePath& p, const FilePath&) {
    return p.ReferencesParent();
  };
  const QueryCase cases[] = {
      {"IsParent, below", Deep(u"C:", kManyNames - 5), Deep(u"C:", kManyNames), isParent},
      {"IsParent, above", Deep(u"C:", kManyNames), Deep(u"C:", kManyNames - 5), isParent},
      {"IsParent, itself", Deep(u"C:", kManyNames), Deep(u"c:", kManyNames), isParent},
      {"IsParent, short", W(u"C:\\first directory"), W(u"C:\\first directory\\file.txt"), isParent},
      {"ReferencesParent, deep",
       Deep(u"C:", kManyNames) + W(u"\\..\\document.html"),
       {},
       referencesParent},
      {"ReferencesParent, short", W(u"C:\\first directory\\...\\file.txt"), {}, referencesParent},
  };
  for (const QueryCase& c : cases) {
    const FilePath receiver(c.receiver, W(kOriginal));
    const FilePath argument(c.argument, W(kOriginal));
    const FilePath receiverBefore = receiver;
    const FilePath argumentBefore = argument;
    const bool expected = c.query(receiver, argument);
    bool result = !expected;
    const FaultRun run = runFailingAllocation(1, [&] { result = c.query(receiver, argument); });
    EXPECT_FALSE(run.fired) << c.name << " took memory";
    EXPECT_TRUE(run.passedOn()) << c.name;
    EXPECT_EQ(result, expected) << c.name;
    EXPECT_TRUE(SameStrings(receiver, receiverBefore)) << c.name;
    EXPECT_TRUE(SameStrings(argument, argumentBefore)) << c.name;
  }
}

}  // namespace
