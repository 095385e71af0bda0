// The benchmark program's entry: a child started by a benchmark runs its role (see BenchChild.h)
// and nothing else; otherwise the benchmarks run as usual.
#include <benchmark/benchmark.h>

#include "bench/BenchChild.h"

int main(int argc, char** argv) {
  const int role = bench_child::RunRoleIfAsked(argc, argv);
  if (role >= 0) return role;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
