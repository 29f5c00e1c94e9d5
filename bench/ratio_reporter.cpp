/*
 * Collects each benchmark's real time while the console table is printed, then prints each chosen
 * ratio after the table. ReportRuns must see the runs before Finalize, as Finalize reads only what
 * ReportRuns stored in times_. Times are keyed by function name, so all repetitions of one
 * benchmark share one entry. secondsOf prefers a median aggregate and falls back to the mean of
 * the iteration runs.
 */
#include "ratio_reporter.h"

#include <cstdio>
#include <ostream>

namespace sorv::bench {

RatioReporter::RatioReporter(std::vector<Ratio> ratios)
    : benchmark::ConsoleReporter(OO_Tabular), ratios_(std::move(ratios)) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // The real time is in the run's own unit; dividing by that unit's multiplier gives seconds,
    // e.g. 12.5 ms / 1e3 = 0.0125 s.
    const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    Times& times = times_[run.run_name.function_name];
    if (run.run_type == Run::RT_Iteration) {
      times.sum += seconds;
      ++times.count;
    } else if (run.aggregate_name == "median" && run.aggregate_unit == benchmark::kTime) {
      times.median = seconds;
    }
  }
  // The base class still prints every row, errored runs included.
  ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::secondsOf(const std::string& name) const {
  const auto found = times_.find(name);
  if (found == times_.end()) return -1;
  if (found->second.median >= 0) return found->second.median;
  if (found->second.count > 0) return found->second.sum / found->second.count;
  return -1;
}

void RatioReporter::Finalize() {
  std::ostream& out = GetOutputStream();
  out << "\nRatios of real time (median of the repetitions, or mean of the runs):\n";
  for (const Ratio& ratio : ratios_) {
    const double measured = secondsOf(ratio.measured);
    const double reference = secondsOf(ratio.reference);
    char line[160];
    // A reference of zero would make the division meaningless, so it counts as not measured too.
    if (measured < 0 || reference <= 0) {
      std::snprintf(line, sizeof line, "  %-46s not measured\n", ratio.label.c_str());
    } else {
      std::snprintf(line, sizeof line, "  %-46s %.3f  (%.1f ms / %.1f ms)\n", ratio.label.c_str(),
                    measured / reference, measured * 1e3, reference * 1e3);
    }
    out << line;
  }
  out.flush();
}

}  // namespace sorv::bench
