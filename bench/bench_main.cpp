// Runs every benchmark and prints the table "name  ours  floor  ratio".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_table.h"

namespace tovikka::bench {

TempFolder::TempFolder(const char* parent) {
  std::snprintf(path_, sizeof path_, "%s/tovikka-bench-XXXXXX", parent);
  if (::mkdtemp(path_) != nullptr) return;
  std::snprintf(path_, sizeof path_, "/tmp/tovikka-bench-XXXXXX");
  if (::mkdtemp(path_) == nullptr) std::abort();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// Collects the mean real time per iteration of every run, keyed by name. With repetitions a row
// shows the median of its runs, for ours and the floor alike: one run that another program on
// the machine slowed or sped up then decides nothing.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      if (run.error_occurred) {
        // A row that failed says so, rather than showing the time of the runs before it.
        errors_[run.benchmark_name()] = run.error_message;
        continue;
      }
      if (run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      std::string name = run.benchmark_name();
      for (const char* suffix : {"/real_time", "/manual_time"}) {
        const std::size_t at = name.find(suffix);
        if (at != std::string::npos) name.erase(at);
      }
      times_[name].push_back(seconds);
      if (!run.counters.empty()) {
        for (const auto& [key, counter] : run.counters) counters_[name + " " + key] = counter.value;
      }
    }
  }
  bool ReportContext(const Context&) override { return true; }

  void PrintTable() const {
    std::printf("%-34s %14s %14s %8s\n", "name", "ours", "floor", "ratio");
    for (const auto& [name, runs] : times_) {
      const std::size_t slash = name.rfind("/ours");
      if (slash == std::string::npos || slash + 5 != name.size()) continue;
      const std::string row = name.substr(0, slash);
      const double ours = Median(runs);
      auto floor = times_.find(row + "/floor");
      if (floor == times_.end()) {
        std::printf("%-34s %14s %14s %8s\n", row.c_str(), Format(ours).c_str(), "-", "-");
      } else {
        const double floorTime = Median(floor->second);
        std::printf("%-34s %14s %14s %8.2f\n", row.c_str(), Format(ours).c_str(),
                    Format(floorTime).c_str(), ours / floorTime);
      }
    }
    for (const auto& [name, message] : errors_) {
      std::printf("%-34s failed: %s\n", name.c_str(), message.c_str());
    }
    // A counter that both halves of a pair report (peak memory, say) gets the ratio of its own.
    for (const auto& [name, value] : counters_) {
      const std::size_t ours = name.find("/ours ");
      auto floor = ours == std::string::npos
                       ? counters_.end()
                       : counters_.find(name.substr(0, ours) + "/floor " + name.substr(ours + 6));
      if (floor != counters_.end() && floor->second != 0) {
        std::printf("%-34s %14.0f %14.0f %8.2f\n", name.c_str(), value, floor->second,
                    value / floor->second);
      } else {
        std::printf("%-34s %14.0f\n", name.c_str(), value);
      }
    }
  }

 private:
  static double Median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    const std::size_t n = runs.size();
    return n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
  }

  static std::string Format(double seconds) {
    char text[32];
    if (seconds >= 1e-3) {
      std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    } else {
      std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    }
    return text;
  }

  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> counters_;
  std::map<std::string, std::string> errors_;
};

}  // namespace
}  // namespace tovikka::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tovikka::bench::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
