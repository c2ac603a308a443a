/*
 * Tells the mission's beacons from others by an identifier field in the frame, and sums up the
 * others for messages. ForeignRecords runs MissionBeacons::Ours over a range of records and
 * collects the misses in ForeignBeacons, one per thread for large ranges, merged in record order.
 * The texts are then built from that count and the few identifiers kept.
 */
#include "decoding/mission_beacons.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace vormak {
namespace {

constexpr int kIdFirst = 22;
constexpr std::size_t kIdLength = 8;

std::string_view IdField(const BeaconBytes& bytes) {
  // kIdFirst is a frame position, so kFirst is taken off to index the raw bytes. The view borrows
  // that memory and must not outlive it.
  std::string_view field(
      reinterpret_cast<const char*>(bytes.Raw().data()) + (kIdFirst - BeaconBytes::kFirst),
      kIdLength);
  while (!field.empty() && (field.back() == '\0' || field.back() == ' ')) field.remove_suffix(1);
  return field;
}

}  // namespace

bool MissionBeacons::Ours(const BeaconBytes& bytes) const {
  // The field arrives trimmed but id_ is compared as given, so an id_ ending in a blank matches
  // nothing.
  return id_.empty() || IdField(bytes) == id_;
}

std::string ShownBeaconId(const BeaconBytes& bytes) {
  std::string out;
  for (const char c : IdField(bytes)) {
    // Plain char may be signed; unsigned keeps bytes from 0x80 up out of the printable range and
    // the shift below within kHex. A backslash is escaped too, as \x5C, so it can't be mistaken
    // for the start of an escape.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

bool ForeignBeacons::Add(const BeaconBytes& bytes) {
  // Counted before any return, so repeated and unnamed identifiers still add to the total. For new
  // identifiers A, B, C, D, E the results are true four times, then false: D only sets more_,
  // which ends the lookups.
  ++count_;
  if (more_) return false;
  std::string id = ShownBeaconId(bytes);
  if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) return false;
  if (ids_.size() < kNamed) {
    ids_.push_back(std::move(id));
  } else {
    more_ = true;
  }
  return true;
}

void ForeignBeacons::Append(const ForeignBeacons& later) {
  count_ += later.count_;
  // The first few named of `later` hold the first it would add here: at most
  // as many of them as are named here were named already.
  for (const std::string& id : later.ids_) {
    // With A and B here and B, C, D in `later`, B is skipped, C is named and D sets more_.
    if (more_) return;
    if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) continue;
    if (ids_.size() < kNamed) {
      ids_.push_back(id);
    } else {
      more_ = true;
    }
  }
  more_ = more_ || later.more_;
}

std::string ForeignBeacons::Names() const {
  std::string names;
  for (const std::string& id : ids_) names += (names.empty() ? "" : ", ") + id;
  if (more_) names += ", …";
  return names;
}

std::string ForeignBeacons::Text(std::string_view notDone) const {
  if (count_ == 0) return {};
  return std::to_string(count_) + (count_ == 1 ? " beacon" : " beacons") +
         " with another identifier (" + Names() + ") " + (count_ == 1 ? "was" : "were") + " not " +
         std::string(notDone);
}

ForeignBeacons ForeignRecords(const BeaconDecoder& decoder, int first, int last,
                              const MissionBeacons& mission) {
  ForeignBeacons foreign;
  if (mission.TakesEvery()) return foreign;
  // Records count from 1; the range is cut to those the table holds.
  first = std::max(first, 1);
  last = std::min(last, decoder.RecordCount());
  const auto lookThrough = [&decoder, &mission](int from, int to, ForeignBeacons& out) {
    for (int r = from; r <= to; ++r) {
      if (!mission.Ours(decoder.Bytes(r))) out.Add(decoder.Bytes(r));
    }
  };
  // A record's bytes are read from memory for this alone: several threads
  // read them faster than one.
  constexpr int kRecordsAThread = 1 << 17;
  const int records = last - first + 1;
  const int threads =
      std::clamp<int>(records / kRecordsAThread, 1,
                      static_cast<int>(std::min(8u, std::thread::hardware_concurrency())));
  if (threads <= 1) {
    lookThrough(first, last, foreign);
    return foreign;
  }
  // Sized before the threads start, so the references handed out stay valid, and each worker
  // writes only its own element, without a lock.
  std::vector<ForeignBeacons> parts(static_cast<std::size_t>(threads));
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
      // The product is taken in 64 bits because records * t can pass the int range. With 300000
      // records from 1 on two threads, the parts are 1 to 150000 and 150001 to 300000.
      const int from = first + static_cast<int>(static_cast<std::int64_t>(records) * t / threads);
      const int to =
          first + static_cast<int>(static_cast<std::int64_t>(records) * (t + 1) / threads) - 1;
      workers.emplace_back(lookThrough, from, to, std::ref(parts[static_cast<std::size_t>(t)]));
    }
  }
  // The jthreads joined when `workers` left its block, so the parts are complete. Merging them in
  // order names the same identifiers as one pass would.
  for (const ForeignBeacons& part : parts) foreign.Append(part);
  return foreign;
}

std::string OtherIdentifierText(const std::string& path, const ForeignBeacons& foreign,
                                const MissionBeacons& mission) {
  const std::uint64_t beacons = foreign.Count();
  if (beacons == 0) return {};
  return path + ": " + std::to_string(beacons) +
         (beacons == 1 ? " beacon carries" : " beacons carry") + " another identifier than " +
         mission.Id() + " (" + foreign.Names() + ")";
}

}  // namespace vormak
