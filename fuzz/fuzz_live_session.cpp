// A live session fed random pieces of a random stream, with connections that
// break off now and then: what it decodes must be what its recording gives
// when read as a KISS log.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/live_session.h"
#include "tests/memory_recording.h"

namespace {

bool SameRecords(const vormak::BeaconDecoder& a, const vormak::BeaconDecoder& b) {
  if (a.RecordCount() != b.RecordCount() || a.DroppedBeacons() != b.DroppedBeacons()) return false;
  for (int r = 1; r <= a.RecordCount(); ++r) {
    const vormak::BeaconRecord& x = a.Record(r);
    const vormak::BeaconRecord& y = b.Record(r);
    if (x.Values != y.Values || x.BeaconId != y.BeaconId || x.RxTime != y.RxTime ||
        !(x.ObcTime == y.ObcTime) || !(x.LastResetTime == y.LastResetTime) ||
        !(x.LastCmdTime == y.LastCmdTime)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes shape the pieces and where connections break off.
  const std::size_t piece = data[0] % 41 + 1;
  const unsigned breakEvery = data[1] % 8;  // 0: never
  const std::vector<std::uint8_t> stream(data + 2, data + size);

  vormak::BeaconDecoder live;
  vormak::test::MemoryRecording recording;
  vormak::LiveListener quiet;
  vormak::LiveSession session(live, &recording, quiet);
  std::uint64_t now = 1797156000000;
  unsigned pieces = 0;
  for (std::size_t i = 0; i < stream.size(); i += piece) {
    if (session.Feed({stream.data() + i, std::min(piece, stream.size() - i)}, now))
      __builtin_trap();
    now += 777;
    if (breakEvery != 0 && ++pieces % breakEvery == 0) session.ConnectionLost();
  }
  if (session.End()) __builtin_trap();

  vormak::BeaconDecoder readBack;
  vormak::KissReader reader(readBack);
  reader.Feed(recording.bytes());
  reader.Finish();
  if (!SameRecords(live, readBack)) __builtin_trap();
  return 0;
}
