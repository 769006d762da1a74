/*
 * Reporter for Google Benchmark that groups results by benchmark name into Stats. ReportRuns
 * records failures and the median, min and max aggregates with their counters. Finalize then
 * prints rows_, each pairing one benchmark's counter with a reference counter and their ratio.
 * RegisterRuns sets benchmarks up to produce exactly those aggregates: one timed iteration per
 * repetition.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>

namespace bench {

bool TableReporter::ReportContext(const Context& context) {
  std::printf("Qiravo benchmarks on %d CPUs; each figure is the median of its runs, in ms.\n",
              context.cpu_info.num_cpus);
  std::fflush(stdout);
  return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    Stats& s = stats_[run.run_name.function_name];
    if (run.error_occurred) {
      // A failure repeated across repetitions prints only once, when its message differs from the
      // one stored.
      if (s.error != run.error_message) {
        std::printf("  %-24s failed: %s\n", run.run_name.function_name.c_str(), run.error_message.c_str());
      }
      s.error = run.error_message;
      continue;
    }
    // Only aggregate runs carry the statistics kept here.
    if (run.run_type != Run::RT_Aggregate) continue;
    std::map<std::string, double>* into = run.aggregate_name == "median" ? &s.median
                                          : run.aggregate_name == "min"  ? &s.min
                                          : run.aggregate_name == "max"  ? &s.max
                                                                         : nullptr;
    // Other aggregates, such as mean and stddev, are ignored.
    if (!into) continue;
    for (const auto& [name, counter] : run.counters) (*into)[name] = counter.value;
    if (run.aggregate_name == "median") {
      // The median's repetition count is stored as the number of runs, and this line is printed
      // once per benchmark.
      s.runs = static_cast<long>(run.repetitions);
      std::printf("  %-24s %ld runs\n", run.run_name.function_name.c_str(), s.runs);
    }
  }
  std::fflush(stdout);
}

const TableReporter::Stats* TableReporter::Find(const Figure& f) const {
  auto it = stats_.find(f.bench);
  // Only the median must hold the counter; in Finalize a min or max without it reads as 0.0.
  if (it == stats_.end() || !it->second.median.count(f.counter)) return nullptr;
  return &it->second;
}

void TableReporter::Finalize() {
  std::printf("\n%-40s %8s %8s %8s %4s   %-38s %8s %7s\n", "Figure", "median", "min", "max", "n",
              "Reference (same run)", "median", "ratio");
  // 130 dashes, the sum of the column widths and gaps in the header.
  std::printf("%s\n", std::string(40 + 9 * 3 + 5 + 3 + 38 + 9 + 8, '-').c_str());
  for (const Row& r : rows_) {
    const Stats* f = Find(r.figure);
    const Stats* ref = Find(r.reference);
    // A row is dropped only when neither benchmark reported; if only one did, the other's columns
    // keep their dashes.
    if (!stats_.count(r.figure.bench) && !stats_.count(r.reference.bench)) continue;  // not run
    char figure[64] = "       -        -        -    -";
    if (f) {
      const std::string& c = r.figure.counter;
      auto at = [&c](const std::map<std::string, double>& m) { return m.count(c) ? m.at(c) : 0.0; };
      std::snprintf(figure, sizeof figure, "%8.2f %8.2f %8.2f %4ld", at(f->median), at(f->min), at(f->max),
                    f->runs);
    }
    char reference[32] = "       -";
    char ratio[32] = "      -";
    if (ref) {
      // Find has already checked that the counter is in the median, so at cannot throw.
      const double m = ref->median.at(r.reference.counter);
      std::snprintf(reference, sizeof reference, "%8.2f", m);
      // The ratio needs a positive reference median; a figure of 300 against 100 prints "3.0x".
      if (f && m > 0) std::snprintf(ratio, sizeof ratio, "%6.1fx", f->median.at(r.figure.counter) / m);
    }
    std::printf("%-40s %s   %-38s %s %s\n", r.label.c_str(), figure, r.refLabel.c_str(), reference, ratio);
  }
  for (const auto& [name, s] : stats_) {
    if (!s.error.empty()) std::printf("! %s: %s\n", name.c_str(), s.error.c_str());
  }
  std::fflush(stdout);
}

void RegisterRuns(const char* name, void (*fn)(benchmark::State&), int runs) {
  // Each repetition contributes one value, so these give the smallest and largest across runs, and
  // 0 for none.
  auto min = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); };
  auto max = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
  benchmark::RegisterBenchmark(name, fn)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(runs)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", min)
      ->ComputeStatistics("max", max);
}

}  // namespace bench
