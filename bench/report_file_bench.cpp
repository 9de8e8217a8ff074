// Speed and memory of loading a large report file.
//
//   tevo_bench_report [benchmark flags]
//       writes a data.metar of kDefaultLines reports into a temporary folder
//       and times reading it, decoding and splitting it whole, reading every
//       line back with ReportFile as a run whose reports are all new does,
//       and `wc -l` on the same file;
//   tevo_bench_report --generate PATH [LINES]
//       only writes the reports to PATH;
//   tevo_bench_report --load
//       reads every line of data.metar of the current folder with
//       ReportFile and prints the peak resident memory as a multiple of the
//       file size.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "common/line_list.h"
#include "platform/platform.h"
#include "reference/reference_file.h"
#include "report/report_file.h"

namespace tevo {
namespace {

constexpr long kDefaultLines = 1'000'000;

// Two-digit temperature text with M for minus, as METAR writes it.
std::string TemperatureText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%02d", value < 0 ? "M" : "",
                value < 0 ? -value : value);
  return text;
}

// Half-hourly reports of one station from 2000-01-01 00:00Z on: seasonal and
// daily swings of temperature, a dew point below it, and the weather groups
// that real reports of the station show.
void WriteReports(const std::string& path, long lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path);
  uint32_t random = 12345;
  auto next = [&random](int range) {
    random = random * 1664525u + 1013904223u;
    return static_cast<int>((random >> 8) % static_cast<uint32_t>(range));
  };
  static constexpr const char* kWeather[] = {
      "CAVOK",
      "9999 FEW040",
      "8000 -RA SCT040 BKN080",
      "070V140 9999 BKN045",
      "4000 BR NSC",
  };
  int year = 2000, month = 1, day = 1, day_of_year = 0;
  char line[256];
  for (long i = 0; i < lines; ++i) {
    const int slot = static_cast<int>(i % 48);
    const double hour = slot / 2.0;
    const double season = -std::cos(2 * std::numbers::pi * day_of_year / 365.0);
    const double daily = std::sin(2 * std::numbers::pi * (hour - 9) / 24.0);
    const int temperature =
        static_cast<int>(std::lround(10 + 15 * season + 4 * daily)) + next(3) -
        1;
    const int dew_point = temperature - 1 - next(12);
    std::snprintf(line, sizeof line,
                  "RKSI %02d%02d%02dZ %03d%02dKT %s %s/%s Q%04d NOSIG\n", day,
                  slot / 2, slot % 2 * 30, next(36) * 10, next(25),
                  kWeather[next(5)], TemperatureText(temperature).c_str(),
                  TemperatureText(dew_point).c_str(), 1000 + next(40));
    out << line;
    if (slot == 47) {
      ++day_of_year;
      if (++day > DaysInMonth(year, month)) {
        day = 1;
        if (++month > 12) {
          month = 1;
          ++year;
          day_of_year = 0;
        }
      }
    }
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadWithIfstream(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

long PeakResidentKib() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

// User and system time of the waited-for child processes so far.
double ChildrenCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Reads every line of data.metar of the current folder back from the end;
// gives how many there were.
long ReadEveryLine() {
  PlatformFileOpener data(DefaultPlatform(), u"data.metar");
  ReportFile lines(data);
  ReportFile::Line line;
  long count = 0;
  while (lines.Previous(&line)) ++count;
  return count;
}

int LoadAndPrintMemory() {
  const auto file_size = std::filesystem::file_size("data.metar");
  const auto before_kib = static_cast<double>(PeakResidentKib());
  const long count = ReadEveryLine();
  const auto peak_kib = static_cast<double>(PeakResidentKib());
  const double size_kib = static_cast<double>(file_size) / 1024;
  std::printf(
      "lines %ld\nfile size %.1f MiB\npeak resident %.1f MiB before reading, "
      "%.1f MiB after\npeak / file size %.2f (growth by reading %.2f)\n",
      count, size_kib / 1024, before_kib / 1024.0, peak_kib / 1024.0,
      peak_kib / size_kib, (peak_kib - before_kib) / size_kib);
  return 0;
}

// Every benchmark is timed in CPU seconds, its own or those of the `wc`
// child, so that the figures of one run still compare on a busy machine.
void RunBenchmarks(const std::filesystem::path& folder) {
  const std::string path = (folder / "data.metar").string();
  const auto file_size = static_cast<int64_t>(std::filesystem::file_size(path));

  benchmark::RegisterBenchmark("ReadWithIfstream", [path, file_size](
                                                       benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(ReadWithIfstream(path));
    s.SetBytesProcessed(s.iterations() * file_size);
  })->Unit(benchmark::kMillisecond);

  benchmark::RegisterBenchmark("DecodeAndSplit", [path, file_size](
                                                     benchmark::State& s) {
    const std::string bytes = ReadWithIfstream(path);
    for (auto _ : s) {
      const LineList lines =
          LineList::FromText(reference::DecodeReportBytes(bytes));
      benchmark::DoNotOptimize(lines.Count());
    }
    s.SetBytesProcessed(s.iterations() * file_size);
  })->Unit(benchmark::kMillisecond);

  // The file as a run whose reports are all new reads it, through the real
  // platform; the current folder is the benchmark's temporary one.
  benchmark::RegisterBenchmark("ReportFile", [file_size](benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(ReadEveryLine());
    s.SetBytesProcessed(s.iterations() * file_size);
  })->Unit(benchmark::kMillisecond);

  // The yardstick: counting the lines of the same file with wc, timed by the
  // CPU time of the child processes (the shell and wc, their start included).
  benchmark::RegisterBenchmark(
      "WcL",
      [path, file_size](benchmark::State& s) {
        const std::string command = "wc -l < '" + path + "'";
        for (auto _ : s) {
          const double before = ChildrenCpuSeconds();
          FILE* pipe = popen(command.c_str(), "r");
          long count = 0;
          if (pipe == nullptr || std::fscanf(pipe, "%ld", &count) != 1) {
            s.SkipWithError("wc -l failed");
          }
          if (pipe != nullptr) pclose(pipe);
          s.SetIterationTime(ChildrenCpuSeconds() - before);
          benchmark::DoNotOptimize(count);
        }
        s.SetBytesProcessed(s.iterations() * file_size);
      })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();

  benchmark::RunSpecifiedBenchmarks();
}

}  // namespace
}  // namespace tevo

int main(int argc, char** argv) {
  const std::string_view mode = argc >= 2 ? argv[1] : "";
  if (mode == "--generate" && argc >= 3) {
    tevo::WriteReports(argv[2],
                       argc >= 4 ? std::atol(argv[3]) : tevo::kDefaultLines);
    return 0;
  }
  if (mode == "--load") return tevo::LoadAndPrintMemory();

  benchmark::Initialize(&argc, argv);
  std::string folder_template =
      (std::filesystem::temp_directory_path() / "tevo-bench-XXXXXX").string();
  if (mkdtemp(folder_template.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path folder = folder_template;
  const std::filesystem::path old_folder = std::filesystem::current_path();
  int status = 0;
  // Caught here so that the large file never outlives a failed run.
  try {
    tevo::WriteReports((folder / "data.metar").string(), tevo::kDefaultLines);
    std::filesystem::current_path(folder);
    tevo::RunBenchmarks(folder);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tevo_bench_report: %s\n", error.what());
    status = 1;
  }
  std::filesystem::current_path(old_folder);
  std::filesystem::remove_all(folder);
  benchmark::Shutdown();
  return status;
}
