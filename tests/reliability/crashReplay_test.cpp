// The crash replay judging commits written out by hand: a careless one fails in both models, a
// durable one passes in both, and the durable one with any single flush taken out, or with the
// old folder removed before its last flush, fails in the weak model.
#include "crashReplay.h"

#include <gtest/gtest.h>

#include <string>

#include "pageInvariant.h"

namespace vellum_test {
namespace {

using Op = TraceOp;

// A commit over doc/report.files of a package of `parts` parts written into doc/x1.files.
struct HandCommit {
  std::size_t parts;
  bool oldFolder;

  Tree initial() const {
    Tree tree = {{"doc", "<dir>"}};
    if (oldFolder) {
      tree["doc/report.files"] = "<dir>";
      for (const auto& [name, bytes] : old()) tree["doc/report.files/" + name] = bytes;
    }
    return tree;
  }
  static Tree old() { return {{"p0", "old 0"}, {"stale", "old stale"}}; }
  Tree written() const {
    Tree tree;
    for (std::size_t i = 0; i < parts; ++i)
      tree["p" + std::to_string(i)] = "new " + std::to_string(i);
    return tree;
  }
  Page page() const {
    Page page;
    page.folder = "doc/report.files";
    page.workingFile = "doc/x1.htm";
    page.workingFolder = "doc/x1.files";
    if (oldFolder) page.old.folder = old();
    page.written.folder = written();
    return page;
  }

  // The package written, then committed with each flush where the durable commit puts it.
  Trace durable() const {
    Trace trace = {Op::createDirectory("doc/x1.files")};
    for (std::size_t i = 0; i < parts; ++i) {
      const unsigned file = static_cast<unsigned>(i + 1);
      trace.push_back(Op::create("doc/x1.files/p" + std::to_string(i), file));
      trace.push_back(Op::write(file, 0, "new " + std::to_string(i)));
    }
    for (std::size_t i = 0; i < parts; ++i)
      trace.push_back(Op::flushFile(static_cast<unsigned>(i + 1)));
    trace.push_back(Op::flushFolder("doc/x1.files"));
    // The moves share a folder: making the second durable makes the first durable too.
    if (oldFolder) trace.push_back(Op::move("doc/report.files", "doc/report.~1"));
    trace.push_back(Op::move("doc/x1.files", "doc/report.files", true));
    if (oldFolder) trace.push_back(Op::removeTree("doc/report.~1"));
    return trace;
  }
};

// The trace without its flushes and with plain moves.
Trace careless(const Trace& trace) {
  Trace kept;
  for (Op op : trace) {
    if (op.kind == OpKind::kFlushFile || op.kind == OpKind::kFlushFolder) continue;
    op.writeThrough = false;
    kept.push_back(op);
  }
  return kept;
}

ReplayResult replay(const HandCommit& commit, const Trace& trace, Model model) {
  const Page page = commit.page();
  return replayCrashes(trace, commit.initial(), model, [&](const Tree& drive, bool whole) {
    return pageViolation(drive, page, whole);
  });
}

std::string firstViolation(const ReplayResult& result) {
  return result.violations.empty() ? std::string("none") : result.violations.front();
}

const HandCommit kCommits[] = {{0, true}, {1, true}, {3, true}, {1, false}, {3, false}};

TEST(CrashReplayTest, TheDurableCommitKeepsThePageAtEveryCrash) {
  for (const HandCommit& commit : kCommits) {
    for (const Model model : {Model::kJournaled, Model::kWeak}) {
      const std::string row = std::to_string(commit.parts) + " parts" +
                              (commit.oldFolder ? " over an old folder" : "") + ", " +
                              modelName(model);
      const ReplayResult result = replay(commit, commit.durable(), model);
      EXPECT_EQ(result.violationCount, 0u) << row << ": " << firstViolation(result);
      EXPECT_GT(result.crashPoints, commit.durable().size()) << row;
      EXPECT_GT(result.checked, 1u) << row;
    }
  }
}

TEST(CrashReplayTest, ACarelessCommitLosesThePageInBothModels) {
  for (const HandCommit& commit : kCommits) {
    if (commit.parts == 0 && commit.oldFolder) continue;  // nothing to lose but the old folder
    for (const Model model : {Model::kJournaled, Model::kWeak}) {
      const ReplayResult result = replay(commit, careless(commit.durable()), model);
      EXPECT_GT(result.violationCount, 0u)
          << commit.parts << " parts" << (commit.oldFolder ? " over an old folder, " : ", ")
          << modelName(model);
    }
  }
}

TEST(CrashReplayTest, EverySingleFlushTakenOutIsSeenInTheWeakModel) {
  for (const HandCommit& commit : kCommits) {
    const Trace trace = commit.durable();
    for (std::size_t i = 0; i < trace.size(); ++i) {
      const Op& op = trace[i];
      const std::optional<Trace> mutated = withoutDurableStep(trace, i);
      if (!mutated) continue;
      if (commit.parts == 0 && op.kind == OpKind::kFlushFolder) continue;  // an empty folder
      const ReplayResult result = replay(commit, *mutated, Model::kWeak);
      EXPECT_GT(result.violationCount, 0u)
          << commit.parts << " parts" << (commit.oldFolder ? " over an old folder" : "")
          << ", without: " << describe(op);
    }
  }
}

TEST(CrashReplayTest, RemovingTheOldFolderBeforeTheLastFlushIsSeenInTheWeakModel) {
  for (const HandCommit& commit : kCommits) {
    if (!commit.oldFolder) continue;
    // The written folder moved in plainly, the set-aside folder removed, then the folder
    // holding both flushed.
    Trace trace = commit.durable();
    trace[trace.size() - 2].writeThrough = false;
    trace.insert(trace.end() - 1, Op::flushFolder("doc"));
    ASSERT_EQ(replay(commit, trace, Model::kWeak).violationCount, 0u) << commit.parts;
    std::swap(trace[trace.size() - 1], trace[trace.size() - 2]);
    EXPECT_GT(replay(commit, trace, Model::kWeak).violationCount, 0u) << commit.parts;
  }
}

TEST(CrashReplayTest, SamplingLooksAtTheLastCrashPointAndNoMoreThanAsked) {
  const HandCommit commit{100, true};
  const Sampling sampling{12, 5, 7};
  const Page page = commit.page();
  bool sawWhole = false;
  const ReplayResult result = replayCrashes(
      commit.durable(), commit.initial(), Model::kWeak,
      [&](const Tree& drive, bool whole) {
        sawWhole = sawWhole || whole;
        return pageViolation(drive, page, whole);
      },
      sampling);
  EXPECT_EQ(result.violationCount, 0u) << firstViolation(result);
  EXPECT_EQ(result.crashPoints, 12u);
  EXPECT_LE(result.states, 12u * 5u);
  EXPECT_TRUE(sawWhole);
}

TEST(CrashReplayTest, ATraceThatDoesNotReplayIsAViolation) {
  const HandCommit commit{1, false};
  Trace trace = commit.durable();
  trace.push_back(Op::move("doc/nothing", "doc/else"));
  const ReplayResult result = replay(commit, trace, Model::kWeak);
  EXPECT_EQ(result.violationCount, 1u);
  EXPECT_EQ(result.checked, 0u);
}

}  // namespace
}  // namespace vellum_test
