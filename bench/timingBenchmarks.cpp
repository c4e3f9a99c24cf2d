// The timed groups, linked with the shipped winport beneath the library's objects.
#include "benchmarks.h"

namespace vellum_bench {

const char kGoalKind[] = "timing";

void registerBenchmarks() {
  registerRegistryBenchmarks();
  registerPathBenchmarks();
  registerPackBenchmarks();
  registerPageBenchmarks();
  registerStreamBenchmarks();
}

}  // namespace vellum_bench
