// The counted groups, linked with the test seam's winport, which counts system calls.
#include "benchmarks.h"

namespace vellum_bench {

const char kGoalKind[] = "system-call";

void registerBenchmarks() { registerSaveCallBenchmarks(); }

}  // namespace vellum_bench
