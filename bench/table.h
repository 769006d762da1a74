#pragma once
// Prints one line per finished benchmark, then the table of figures: each
// median beside its reference's median and their ratio.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class TableReporter : public benchmark::BenchmarkReporter {
 public:
  // A figure: counter `counter` of benchmark `bench`.
  struct Figure {
    std::string bench, counter;
  };
  struct Row {
    std::string label;
    Figure figure;
    std::string refLabel;
    Figure reference;
  };

  explicit TableReporter(std::vector<Row> rows) : rows_(std::move(rows)) {}

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Stats {
    std::map<std::string, double> median, min, max;  // by counter
    long runs = 0;
    std::string error;
  };
  const Stats* Find(const Figure& f) const;

  std::vector<Row> rows_;
  std::map<std::string, Stats> stats_;  // by benchmark
};

// Registers `fn` to run `runs` times, one timed iteration each, for the
// table: its median, min and max.
void RegisterRuns(const char* name, void (*fn)(benchmark::State&), int runs);

}  // namespace bench
