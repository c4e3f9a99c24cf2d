// The persistence model and its crash states on small traces made by hand, under both models:
// what each kind of flush makes durable, what a crash may keep of the rest, and in what order.
#include "persistenceModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "crashStates.h"
#include "fileSystemTrace.h"

namespace vellum_test {
namespace {

using Op = TraceOp;
constexpr std::size_t kWhole = static_cast<std::size_t>(-1);

// Every tree a crash after `prefix` steps of `trace` can leave.
std::set<Tree> survivors(const Trace& trace, const Tree& initial, Model model, std::size_t prefix) {
  const PersistenceModel persistence(trace, initial);
  EXPECT_EQ(persistence.error(), "");
  if (prefix == kWhole) prefix = persistence.stepCount();
  std::set<Tree> trees;
  for (const CrashState& state : crashStates(persistence, prefix, model)) {
    trees.insert(persistence.survivor(prefix, state));
  }
  return trees;
}

std::string show(const Tree& tree) {
  std::string text = "{";
  for (const auto& [path, contents] : tree) {
    std::string printable;
    for (char c : contents) printable += (c >= ' ' && c <= '~') ? std::string(1, c) : "\\x";
    text += " " + path + ":\"" + printable + "\"";
  }
  return text + " }";
}

const Tree kEmpty = {};
const std::string kGarbage3(3, '\xA5');
const std::string kZero3(3, '\0');

struct ModelCase {
  const char* name;
  std::vector<Model> models;
  Tree initial;
  Trace trace;
  std::size_t prefix;  // kWhole: after the whole trace
  std::vector<Tree> possible;
  std::vector<Tree> impossible;
  bool onlyPossible;  // no other tree can survive
};

TEST(PersistenceModelTest, CrashStatesKeepWhatWasMadeDurableAndMayLoseTheRest) {
  const std::vector<Model> both = {Model::kJournaled, Model::kWeak};
  const Trace newFile = {Op::create("f", 1), Op::write(1, 0, "abc")};
  const auto plus = [](Trace trace, const std::vector<Op>& more) {
    trace.insert(trace.end(), more.begin(), more.end());
    return trace;
  };
  const ModelCase cases[] = {
      {"an unflushed new file may be missing, empty or garbage",
       {Model::kWeak},
       {},
       newFile,
       kWhole,
       {kEmpty, {{"f", ""}}, {{"f", "abc"}}, {{"f", kGarbage3}}},
       {},
       true},
      {"a journaled unflushed file may be missing, empty or zeroed",
       {Model::kJournaled},
       {},
       newFile,
       kWhole,
       {kEmpty, {{"f", ""}}, {{"f", "abc"}}, {{"f", kZero3}}},
       {},
       true},
      {"a file's flush keeps its bytes but not its name",
       both,
       {},
       plus(newFile, {Op::flushFile(1)}),
       kWhole,
       {kEmpty, {{"f", "abc"}}},
       {{{"f", ""}}, {{"f", kGarbage3}}, {{"f", kZero3}}},
       true},
      {"a folder's flush keeps the name but not the bytes",
       both,
       {},
       plus(newFile, {Op::flushFolder("")}),
       kWhole,
       {{{"f", ""}}, {{"f", "abc"}}},
       {kEmpty},
       false},
      {"both flushes leave the whole file only",
       both,
       {},
       plus(newFile, {Op::flushFile(1), Op::flushFolder("")}),
       kWhole,
       {{{"f", "abc"}}},
       {},
       true},
      {"a crash before the flushes may lose the file",
       both,
       {},
       plus(newFile, {Op::flushFile(1), Op::flushFolder("")}),
       2,
       {kEmpty, {{"f", ""}}, {{"f", "abc"}}},
       {},
       false},
      {"a flush of everything leaves the whole file only",
       both,
       {},
       plus(newFile, {Op::flushAll()}),
       kWhole,
       {{{"f", "abc"}}},
       {},
       true},
      {"a set size is data made durable by the file's flush",
       both,
       {},
       {Op::create("f", 1), Op::write(1, 0, "abcdef"), Op::setSize(1, 3), Op::flushFile(1),
        Op::flushFolder("")},
       kWhole,
       {{{"f", "abc"}}},
       {},
       true},
      {"a truncating open of a file loses its bytes unless flushed",
       both,
       {{"f", "old"}},
       {Op::create("f", 1), Op::write(1, 0, "new")},
       kWhole,
       {{{"f", "old"}}, {{"f", ""}}, {{"f", "new"}}},
       {kEmpty},
       false},
      {"a truncating open and its write flushed",
       both,
       {{"f", "old"}},
       {Op::create("f", 1), Op::write(1, 0, "new"), Op::flushFile(1)},
       kWhole,
       {{{"f", "new"}}},
       {},
       true},
      {"a plain move may be undone, never doubled or lost",
       both,
       {{"a", "x"}},
       {Op::move("a", "b")},
       kWhole,
       {{{"a", "x"}}, {{"b", "x"}}},
       {kEmpty, {{"a", "x"}, {"b", "x"}}},
       true},
      {"a write-through move is done",
       both,
       {{"a", "x"}},
       {Op::move("a", "b", true)},
       kWhole,
       {{{"b", "x"}}},
       {},
       true},
      {"a move within a flushed folder is done",
       both,
       {{"d", "<dir>"}, {"d/a", "x"}},
       {Op::move("d/a", "d/b"), Op::flushFolder("d")},
       kWhole,
       {{{"d", "<dir>"}, {"d/b", "x"}}},
       {},
       true},
      {"a move between folders needs both flushed",
       both,
       {{"d", "<dir>"}, {"e", "<dir>"}, {"d/a", "x"}},
       {Op::move("d/a", "e/a"), Op::flushFolder("d")},
       kWhole,
       {{{"d", "<dir>"}, {"e", "<dir>"}, {"d/a", "x"}}},
       {},
       false},
      {"a move between folders, both flushed",
       both,
       {{"d", "<dir>"}, {"e", "<dir>"}, {"d/a", "x"}},
       {Op::move("d/a", "e/a"), Op::flushFolder("d"), Op::flushFolder("e")},
       kWhole,
       {{{"d", "<dir>"}, {"e", "<dir>"}, {"e/a", "x"}}},
       {},
       true},
      {"a journal keeps names in the order they were made",
       {Model::kJournaled},
       {},
       {Op::create("a", 1), Op::create("b", 2)},
       kWhole,
       {kEmpty, {{"a", ""}}, {{"a", ""}, {"b", ""}}},
       {{{"b", ""}}},
       true},
      {"a weak file system keeps names in any order",
       {Model::kWeak},
       {},
       {Op::create("a", 1), Op::create("b", 2)},
       kWhole,
       {kEmpty, {{"a", ""}}, {{"b", ""}}, {{"a", ""}, {"b", ""}}},
       {},
       true},
      {"a name is given again only after it was freed",
       {Model::kWeak},
       {{"a", "old"}},
       {Op::move("a", "b"), Op::create("a", 1), Op::write(1, 0, "new"), Op::flushFile(1)},
       kWhole,
       {{{"a", "old"}}, {{"b", "old"}}, {{"b", "old"}, {"a", "new"}}},
       {{{"a", "new"}}, {{"a", ""}}},
       true},
      {"a removed file is back unless its folder was flushed",
       both,
       {{"f", "x"}},
       {Op::remove("f")},
       kWhole,
       {{{"f", "x"}}, kEmpty},
       {},
       true},
      {"a removed folder stays removed once its parent is flushed",
       both,
       {{"d", "<dir>"}},
       {Op::removeDirectory("d"), Op::flushFolder("")},
       kWhole,
       {kEmpty},
       {},
       true},
      {"a weak tree removal loses entries in any order",
       {Model::kWeak},
       {{"d", "<dir>"}, {"d/x", "1"}, {"d/y", "2"}},
       {Op::removeTree("d")},
       kWhole,
       {{{"d", "<dir>"}, {"d/x", "1"}, {"d/y", "2"}},
        {{"d", "<dir>"}, {"d/y", "2"}},
        {{"d", "<dir>"}, {"d/x", "1"}},
        kEmpty},
       {},
       false},
      {"a journaled tree removal loses entries in its order",
       {Model::kJournaled},
       {{"d", "<dir>"}, {"d/x", "1"}, {"d/y", "2"}},
       {Op::removeTree("d")},
       kWhole,
       {{{"d", "<dir>"}, {"d/x", "1"}, {"d/y", "2"}},
        {{"d", "<dir>"}, {"d/y", "2"}},
        {{"d", "<dir>"}},
        kEmpty},
       {{{"d", "<dir>"}, {"d/x", "1"}}},
       true},
      {"a journaled file is torn after a write, never holed",
       {Model::kJournaled},
       {},
       {Op::create("f", 1), Op::write(1, 0, "ab"), Op::write(1, 2, "cd"), Op::flushFolder("")},
       kWhole,
       {{{"f", ""}}, {{"f", "ab"}}, {{"f", "abcd"}}, {{"f", std::string(4, '\0')}}},
       {{{"f", std::string("\0\0cd", 4)}}},
       true},
      {"a weak file may keep a later write without an earlier one",
       {Model::kWeak},
       {},
       {Op::create("f", 1), Op::write(1, 0, "ab"), Op::write(1, 2, "cd"), Op::flushFolder("")},
       kWhole,
       {{{"f", std::string("\0\0cd", 4)}}, {{"f", "ab"}}, {{"f", "abcd"}}, {{"f", ""}}},
       {},
       false},
      {"the files of a folder moved before its entries were flushed",
       {Model::kWeak},
       {},
       {Op::createDirectory("w"), Op::create("w/p", 1), Op::write(1, 0, "abc"), Op::flushFile(1),
        Op::move("w", "t", true)},
       kWhole,
       {{{"t", "<dir>"}}, {{"t", "<dir>"}, {"t/p", "abc"}}},
       {kEmpty, {{"w", "<dir>"}}},
       true},
  };
  for (const ModelCase& c : cases) {
    for (const Model model : c.models) {
      const std::string row = std::string(c.name) + " (" + modelName(model) + ")";
      const std::set<Tree> trees = survivors(c.trace, c.initial, model, c.prefix);
      for (const Tree& tree : c.possible) {
        EXPECT_EQ(trees.count(tree), 1u) << row << ": missing " << show(tree);
      }
      for (const Tree& tree : c.impossible) {
        EXPECT_EQ(trees.count(tree), 0u) << row << ": allowed " << show(tree);
      }
      if (!c.onlyPossible) continue;
      for (const Tree& tree : trees) {
        EXPECT_EQ(std::set<Tree>(c.possible.begin(), c.possible.end()).count(tree), 1u)
            << row << ": unexpected " << show(tree);
      }
    }
  }
}

TEST(PersistenceModelTest, ATraceThatCannotReplayIsReported) {
  const struct {
    const char* name;
    Tree initial;
    Trace trace;
  } cases[] = {
      {"a move of a missing name", {}, {Op::move("a", "b")}},
      {"a move onto a taken name", {{"a", "1"}, {"b", "2"}}, {Op::move("a", "b")}},
      {"a folder replacing a file",
       {{"a", "<dir>"}, {"b", "2"}},
       {Op::move("a", "b", false, true)}},
      {"a file in a missing folder", {}, {Op::create("d/f", 1)}},
      {"a write through a file never opened", {}, {Op::write(4, 0, "x")}},
      {"a folder over a taken name", {{"d", "x"}}, {Op::createDirectory("d")}},
      {"a folder that is not empty", {{"d", "<dir>"}, {"d/f", "x"}}, {Op::removeDirectory("d")}},
      {"a file deleted as a folder", {{"f", "x"}}, {Op::removeDirectory("f")}},
      {"a flush of a missing folder", {}, {Op::flushFolder("d")}},
  };
  for (const auto& c : cases) {
    const PersistenceModel model(c.trace, c.initial);
    EXPECT_NE(model.error(), "") << c.name;
  }
}

TEST(PersistenceModelTest, ATreeRemovalIsOneStepPerEntryFilesFirst) {
  const PersistenceModel model({Op::removeTree("d")},
                               {{"d", "<dir>"}, {"d/s", "<dir>"}, {"d/s/x", "1"}, {"d/y", "2"}});
  ASSERT_EQ(model.error(), "");
  const std::vector<std::string> expected = {
      "remove d/y (tree removal)", "remove d/s/x (tree removal)", "remove d/s (tree removal)",
      "remove d (tree removal)"};
  ASSERT_EQ(model.stepCount(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(model.step(i).what, expected[i]);
}

}  // namespace
}  // namespace vellum_test
