#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vormak {

// Who heard each record of a table, where that is known (SatNOGS exports,
// archives): the stations' names once, and per record the stations of its
// receptions.
class RecordStations {
 public:
  void Clear();
  // Record `record` (from 1, never below one given before) heard by
  // `station`; an empty name is no station.
  void Add(int record, std::string_view station);
  // Record r's stations, as indices into Names().
  std::span<const std::uint32_t> Of(int record) const;
  const std::vector<std::string>& Names() const { return names_; }
  bool Empty() const { return names_.empty(); }

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t> index_;
  std::vector<std::uint32_t> offsets_{0};  // record r's are ids_[offsets_[r-1] .. offsets_[r])
  std::vector<std::uint32_t> ids_;
};

}  // namespace vormak
