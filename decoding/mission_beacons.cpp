#include "decoding/mission_beacons.h"

#include <algorithm>
#include <cstring>

namespace vormak {
namespace {

constexpr int kIdFirst = 22;
constexpr std::size_t kIdLength = 8;

std::string_view IdField(const BeaconBytes& bytes) {
  std::string_view field(
      reinterpret_cast<const char*>(bytes.Raw().data()) + (kIdFirst - BeaconBytes::kFirst),
      kIdLength);
  while (!field.empty() && (field.back() == '\0' || field.back() == ' ')) field.remove_suffix(1);
  return field;
}

}  // namespace

bool MissionBeacons::Ours(const BeaconBytes& bytes) const {
  return id_.empty() || IdField(bytes) == id_;
}

std::string ShownBeaconId(const BeaconBytes& bytes) {
  std::string out;
  for (const char c : IdField(bytes)) {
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

std::string ForeignBeacons::Text(std::string_view notDone) const {
  if (count_ == 0) return {};
  std::string names;
  for (const std::string& id : ids_) names += (names.empty() ? "" : ", ") + id;
  if (more_) names += ", …";
  return std::to_string(count_) + (count_ == 1 ? " beacon" : " beacons") +
         " with another identifier (" + names + ") " + (count_ == 1 ? "was" : "were") + " not " +
         std::string(notDone);
}

std::uint64_t ForeignRecords(const BeaconDecoder& decoder, const MissionBeacons& mission) {
  if (mission.TakesEvery()) return 0;
  std::uint64_t count = 0;
  for (int r = 1; r <= decoder.RecordCount(); ++r)
    count += mission.Ours(decoder.Bytes(r)) ? 0u : 1u;
  return count;
}

std::string OtherIdentifierText(std::uint64_t beacons, const MissionBeacons& mission) {
  if (beacons == 0) return {};
  return std::to_string(beacons) + (beacons == 1 ? " beacon carries" : " beacons carry") +
         " another identifier than " + mission.Id();
}

}  // namespace vormak
