#include "rows.h"

#include <utility>

namespace vellum_bench {

namespace {

std::vector<Comparison> gComparisons;
std::vector<Growth> gGrowths;
std::vector<Note> gNotes;

}  // namespace

void addComparison(Comparison row) { gComparisons.push_back(std::move(row)); }
void addGrowth(Growth row) { gGrowths.push_back(std::move(row)); }
void addNote(Note note) { gNotes.push_back(std::move(note)); }

void clearRows() {
  gComparisons.clear();
  gGrowths.clear();
  gNotes.clear();
}

const std::vector<Comparison>& comparisons() { return gComparisons; }
const std::vector<Growth>& growths() { return gGrowths; }
const std::vector<Note>& notes() { return gNotes; }

}  // namespace vellum_bench
