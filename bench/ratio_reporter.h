// The console report of a benchmark run, followed by the ratios of chosen
// benchmarks' times to a reference's times from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace sorv::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Ratio {
    std::string label;
    std::string measured;   // benchmark function names
    std::string reference;
  };

  explicit RatioReporter(std::vector<Ratio> ratios);

  void ReportRuns(const std::vector<Run>& runs) override;
  // Prints the ratios of real time per iteration, each from the median of the
  // repetitions when there were several, else from the mean of the runs.
  void Finalize() override;

 private:
  struct Times {
    double median = -1;  // seconds; negative until known
    double sum = 0;
    int count = 0;
  };
  // Real seconds per iteration of `name`, or a negative value when it did not run.
  double secondsOf(const std::string& name) const;

  std::vector<Ratio> ratios_;
  std::map<std::string, Times> times_;
};

}  // namespace sorv::bench
