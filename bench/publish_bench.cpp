// Publishing at mission size: a 100,000-beacon log published to an influxd
// of the benchmark's own on this machine, in process as vormak-cli does it,
// with the CPU each side spent, so the table says which side limits.
// Usage: publish_bench FOLDER   (FOLDER from make_bench_data)

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_data.h"
#include "publish/beacon_publishing.h"
#include "publish/curl_client.h"
#include "publish/publish_url.h"
#include "tests/test_influx.h"

namespace vormak {
namespace {

using Clock = std::chrono::steady_clock;

// RUSAGE_SELF adds up the threads of this process, so work done on a thread of the publisher
// counts as well as the caller's. Whole seconds and microseconds are summed apart and joined at
// the end.
double CpuSecondsOfSelf() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// user + system time of a process, from /proc.
double CpuSecondsOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The second field is the program's name in parentheses and may itself hold spaces or a ')', so
  // the text is cut after the last ')'. Skipping two characters, the ')' and the space, leaves the
  // third field first.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // The count starts at 3 to keep the numbering of proc's own fields: 14 is user time and 15 is
  // system time.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  // Both figures are in clock ticks; at 100 ticks a second, 250 ticks come out as 2.5 s.
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

int Run(const std::string& folder) {
  constexpr int kBeacons = 100'000;
  const std::string log = folder + "/beacons-100k.kss";
  bench::WriteBeaconLog(log, kBeacons);
  test::TestInflux influx;
  influx.CreateDatabase("bench");
  const PublishUrlResult url = ParsePublishUrl(influx.WriteUrl("bench"));
  const std::string spoolPath = folder + "/publish-bench.spool";
  // A spool left by an interrupted run would otherwise still lie at this path when the new one is
  // opened.
  std::remove(spoolPath.c_str());
  std::string failure;
  // The shift needs the 64-bit type: 4 << 30 is 4,294,967,296, which a 32-bit int cannot hold.
  auto spool = PublishSpool::Open(spoolPath, std::uint64_t{4} << 30, failure);
  if (!spool) {
    std::fprintf(stderr, "%s: %s\n", spoolPath.c_str(), failure.c_str());
    return 1;
  }
  // The publisher takes over the spool, so the local pointer is empty from here on. Its messages
  // go to standard error, which keeps the table on standard output whole.
  Publisher publisher(*url.target, false, std::move(spool), MakeCurlClient(*url.target, {}),
                      [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  // The readings start only now, so writing the log, starting the server and creating the database
  // stay out of the figures.
  const double serverBefore = CpuSecondsOf(influx.Pid());
  const double selfBefore = CpuSecondsOfSelf();
  const Clock::time_point start = Clock::now();
  const PublishCounts counts =
      PublishFile(publisher, log, InputFormat::KissLog, "bench", MissionBeacons());
  // Taken before Drain, this covers only the work of PublishFile. The later total runs from the
  // same start and includes it: 2 s here and 5 s there mean 3 s of further waiting.
  const double handedOver = std::chrono::duration<double>(Clock::now() - start).count();
  publisher.Drain([] { return false; });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Both CPU figures are read before Stop, so they cover the same span as the wall time and leave
  // out the shutdown.
  const double self = CpuSecondsOfSelf() - selfBefore;
  const double server = CpuSecondsOf(influx.Pid()) - serverBefore;
  publisher.Stop();
  std::printf("| what | figure |\n|---|---|\n");
  // The publisher's count stands beside the server's own, so a difference between the two shows in
  // the table.
  std::printf("| beacons published | %llu (server holds %llu) |\n",
              static_cast<unsigned long long>(counts.points),
              static_cast<unsigned long long>(influx.Points("bench")));
  std::printf("| read, encoded and spooled | %.2f s |\n", handedOver);
  std::printf("| until the server took the last | %.2f s, %.0f points/s |\n", seconds,
              static_cast<double>(counts.points) / seconds);
  // The share can pass 100 % when several threads work at once: 6 s of CPU in 4 s is 150 %. The
  // server's row adds the number of cores online to weigh it against.
  std::printf("| CPU of vormak's side | %.2f s (%.0f %% of the time) |\n", self,
              100 * self / seconds);
  std::printf("| CPU of influxd | %.2f s (%.0f %% of the time, %ld cores) |\n", server,
              100 * server / seconds, ::sysconf(_SC_NPROCESSORS_ONLN));
  std::remove(spoolPath.c_str());
  std::remove(log.c_str());
  return 0;
}

}  // namespace
}  // namespace vormak

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: publish_bench FOLDER\n");
    return 2;
  }
  return vormak::Run(argv[1]);
}
