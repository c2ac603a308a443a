#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/beacon_decoder.h"

namespace vormak {

inline constexpr std::string_view kMissionBeaconId = "VORMAK-1";

// Which beacons belong in the mission's stores (archive, published points,
// limits): those whose identifier is the mission's. Every 137/138-byte frame
// still decodes into the table; this only decides what is kept beyond it.
// An empty identifier takes every beacon.
class MissionBeacons {
 public:
  MissionBeacons() : MissionBeacons(std::string(kMissionBeaconId)) {}
  explicit MissionBeacons(std::string id) : id_(std::move(id)) {}

  // The identifier field, trailing NULs and blanks aside, is the mission's.
  bool Ours(const BeaconBytes& bytes) const;
  const std::string& Id() const { return id_; }
  bool TakesEvery() const { return id_.empty(); }

 private:
  std::string id_;
};

// A beacon's identifier as it may be shown: bytes that are no printable
// ASCII written as \xNN, so noise cannot reach a terminal as control codes.
std::string ShownBeaconId(const BeaconBytes& bytes);

// Beacons of another identifier that were passed over, with the first few
// identifiers seen, to be named once per file or session.
class ForeignBeacons {
 public:
  // True when it names an identifier not named before: time to say so.
  bool Add(const BeaconBytes& bytes);
  // Those of `later`, found after these, as if added one by one.
  void Append(const ForeignBeacons& later);
  std::uint64_t Count() const { return count_; }
  // "2 beacons with another identifier (OTHERSAT) were not added"; empty for none.
  std::string Text(std::string_view notDone) const;
  // "OTHERSAT, VMK": the identifiers named, "…" after them when there are more.
  std::string Names() const;

 private:
  static constexpr std::size_t kNamed = 3;
  std::uint64_t count_ = 0;
  std::vector<std::string> ids_;
  bool more_ = false;
};

// The records first .. last of a table whose identifier is not the mission's;
// a large table is looked through on several threads.
ForeignBeacons ForeignRecords(const BeaconDecoder& decoder, int first, int last,
                              const MissionBeacons& mission);
// "pass.kss: 2 beacons carry another identifier than VORMAK-1 (OTHERSAT)";
// empty for none.
std::string OtherIdentifierText(const std::string& path, const ForeignBeacons& foreign,
                                const MissionBeacons& mission);

}  // namespace vormak
