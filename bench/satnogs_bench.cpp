// The SatNOGS network against our stand-in for SatNOGS DB on 127.0.0.1:
// fetching 100,000 frames (pages of 25, no throttling) into a SQLite
// archive, and forwarding a log of 10,000 beacons with SIDS.
// Usage: satnogs_bench VORMAK_CLI

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tests/test_satnogs_db.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;
using namespace vormak;

constexpr const char* kToken = "bench-token";
constexpr std::int64_t kFirst = 1741910400;  // 2025-03-14 00:00:00 UTC

// Runs the command line as a child process and returns its wall time in seconds, process start
// included. HOME points into the bench's temporary folder, so what the child keeps under HOME
// stays apart from the user's own. A non-zero exit status prints the child's error output and
// returns -1, which the callers print as a negative time instead of a plausible one.
double Run(const std::vector<std::string>& args, const std::string& home) {
  const auto start = std::chrono::steady_clock::now();
  test::ChildProcess cli(args,
                         {"LC_ALL=C", "HOME=" + home, std::string("SATNOGS_DB_TOKEN=") + kToken});
  const int status = cli.Wait(std::chrono::minutes(30));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != 0) std::fprintf(stderr, "%s\n", cli.Err().c_str());
  return status == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: satnogs_bench VORMAK_CLI\n");
    return 2;
  }
  const std::string cli = argv[1];
  const test::TempDir dir;
  constexpr int kFrames = 100'000;
  json results = json::array();
  for (int i = 0; i < kFrames; ++i) {
    test::Bytes frame = test::SatnogsBeacon();
    const std::string id = "VORMAK-1";
    std::copy(id.begin(), id.end(), frame.begin() + 20);
    // The index, high byte first, makes each frame's bytes unique: 70,000 is 0x011170 and gives
    // 01, 11, 70.
    frame[40] = static_cast<std::uint8_t>(i >> 16);
    frame[41] = static_cast<std::uint8_t>(i >> 8);
    frame[42] = static_cast<std::uint8_t>(i);
    // Frames lie 8 s apart, so the last is 799,992 s after kFirst, at 06:13:12 on 2025-03-23,
    // inside the --from and --to dates below. Eighty frames in a row share an observation, 1,250
    // observations in all.
    results.push_back({{"frame", test::HexUpper(frame)},
                       {"timestamp", test::ApiTime(kFirst + i * 8)},
                       {"observer", "KB9JHU-EM69uf"},
                       {"observation_id", 7000000 + i / 80},
                       {"station_id", 1},
                       {"app_source", "network"},
                       {"norad_cat_id", 99999}});
  }
  {
    // The server must live as long as the child that talks to it; the block ends it before the
    // next measurement starts its own.
    const test::TestSatnogsDb db({{"token", kToken}, {"telemetry", results}});
    const std::string archive = (dir / "fetched.sqlite").string();
    const double seconds =
        Run({cli, "--archive", archive, "--fetch-satnogs", "--norad", "99999", "--satnogs-db",
             db.Url(), "--from", "2025-03-14", "--to", "2025-03-24"},
            dir.path().string());
    std::printf(
        "  fetch: %d frames in pages of 25 into SQLite: %.2f s, %.0f frames/s (target >= 5,000)\n",
        kFrames, seconds, kFrames / seconds);
  }
  {
    // No telemetry to serve: this run only sends.
    const test::TestSatnogsDb db({{"token", kToken}, {"telemetry", json::array()}});
    constexpr int kBeacons = 10'000;
    test::WriteFile(dir / "pass.kss", test::NumberedBeaconLog(0, kBeacons, 1741947561000));
    const double seconds =
        Run({cli, "--sids", db.Url() + "/api/telemetry/", "--station", "DL1ABC", "--lat", "52.5",
             "--lon", "13.4", "--norad", "99999", "--sids-spool", (dir / "sids.spool").string(),
             (dir / "pass.kss").string()},
            dir.path().string());
    std::printf(
        "  forward: %d beacons with SIDS, one connection: %.2f s, %.0f beacons/s (target >= "
        "1,000)\n",
        kBeacons, seconds, kBeacons / seconds);
  }
  return 0;
}
