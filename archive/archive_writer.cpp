// Adding to the archive: receptions merged into beacons, a batch at a time.

#include <algorithm>
#include <set>
#include <unordered_map>

#include "archive/archive.h"

namespace vormak {
namespace {

constexpr std::size_t kBatch = 16384;

// a + b, held within the times a reception can have.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b < 0 ? kNoTime + 1 : INT64_MAX;
  return std::max(sum, kNoTime + 1);
}

std::int64_t LastTime(const StoredBeacon& beacon) {
  std::int64_t last = kNoTime;
  for (const StoredReception& r : beacon.receptions) last = std::max(last, r.millis);
  return last;
}

bool Timed(const StoredBeacon& beacon) { return beacon.receptions.front().millis != kNoTime; }

bool Heard(const StoredBeacon& beacon, int station) {
  return std::any_of(beacon.receptions.begin(), beacon.receptions.end(),
                     [station](const StoredReception& r) { return r.station == station; });
}

// Receptions earliest first; of the same time, the one already there first.
void InsertInOrder(std::vector<StoredReception>& receptions, const StoredReception& r) {
  const auto at = std::upper_bound(
      receptions.begin(), receptions.end(), r,
      [](const StoredReception& a, const StoredReception& b) { return a.millis < b.millis; });
  receptions.insert(at, r);
}

// Sifts the beacons found by digest, as they come, down to those a batch's
// receptions may join: those without a time, those first heard within ten
// minutes of the batch's times, and of those first heard before, the latest
// of each digest and bytes (an earlier one of the same bytes ended more than
// ten minutes before that one began, out of a reception's reach). Memory for
// the few that stay, however many share a digest.
class CandidateSieve {
 public:
  // The batch's first and last reception, widened by ten minutes; kNoTime
  // for both when none of its receptions has a time.
  CandidateSieve(std::int64_t from, std::int64_t to) : from_(from), to_(to) {}
  // Keeps what it wants of `row`, moved out of it.
  void Offer(StoredBeacon& row);
  std::vector<StoredBeacon> Take();

 private:
  std::int64_t from_;
  std::int64_t to_;
  std::vector<StoredBeacon> kept_;
  std::unordered_map<std::int32_t, std::vector<StoredBeacon>> earlier_;
};

void CandidateSieve::Offer(StoredBeacon& beacon) {
  const std::int64_t first = beacon.receptions.front().millis;
  if (first == kNoTime) {
    kept_.push_back(std::move(beacon));
    return;
  }
  if (from_ == kNoTime || first > to_) return;  // out of every reception's reach
  if (first >= from_) {
    kept_.push_back(std::move(beacon));
    return;
  }
  std::vector<StoredBeacon>& same = earlier_[beacon.digest];
  for (StoredBeacon& latest : same) {
    if (latest.bytes == beacon.bytes) {
      if (first > latest.receptions.front().millis) latest = std::move(beacon);
      return;
    }
  }
  same.push_back(std::move(beacon));
}

std::vector<StoredBeacon> CandidateSieve::Take() {
  for (auto& [digest, beacons] : earlier_) {
    for (StoredBeacon& beacon : beacons) kept_.push_back(std::move(beacon));
  }
  earlier_.clear();
  return std::move(kept_);
}

}  // namespace

// A beacon of the batch: as it was found or made, and what became of it.
struct Archive::Writer::Candidate {
  StoredBeacon beacon;
  StoredReception storedFirst;           // its first reception as the archive holds it
  std::vector<StoredReception> arrived;  // receptions the archive holds not under it yet
  bool removed = false;
  bool fresh = false;  // made in this batch
};

Archive::Writer::Writer(Archive& archive) : archive_(archive) {
  archive_.store_->BeginWrite();
  open_ = true;
  try {
    firstNewId_ = nextId_ = archive_.store_->NextBeaconId();
  } catch (...) {
    archive_.store_->Rollback();
    open_ = false;
    throw;
  }
}

Archive::Writer::~Writer() {
  if (open_) archive_.store_->Rollback();
}

void Archive::Writer::LearnNames() {
  for (const bool stations : {true, false}) {
    std::unordered_map<std::string, int>& known = stations ? stations_ : sources_;
    std::vector<std::string> unknown;
    for (const Reception& r : pending_) {
      const std::string& name = stations ? r.station : r.source;
      if (known.try_emplace(name, -1).second) unknown.push_back(name);
    }
    const std::vector<int> ids =
        stations ? archive_.store_->StationIds(unknown) : archive_.store_->SourceIds(unknown);
    for (std::size_t i = 0; i < unknown.size(); ++i) known[unknown[i]] = ids[i];
  }
}

void Archive::Writer::Add(const Reception& reception) {
  pending_.push_back(reception);
  if (pending_.size() >= kBatch) Flush();
}

void Archive::Writer::Flush() {
  if (pending_.empty()) return;
  ArchiveStore& store = *archive_.store_;
  LearnNames();
  // The beacons these receptions may belong to, by digest.
  std::vector<std::int32_t> digests;
  digests.reserve(pending_.size());
  for (const Reception& r : pending_) digests.push_back(BeaconDigest(r.bytes));
  std::vector<std::int32_t> distinct = digests;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::unordered_map<std::int32_t, std::vector<std::size_t>> byDigest;
  std::vector<Candidate> beacons;
  std::int64_t from = kNoTime;
  std::int64_t to = kNoTime;
  for (const Reception& r : pending_) {
    if (!r.millis) continue;
    const std::int64_t early = SaturatingAdd(*r.millis, -kSameBeaconMillis);
    const std::int64_t late = SaturatingAdd(*r.millis, kSameBeaconMillis);
    from = from == kNoTime ? early : std::min(from, early);
    to = to == kNoTime ? late : std::max(to, late);
  }
  CandidateSieve sieve(from, to);
  store.ForEachWithDigests(distinct, [&sieve](StoredBeacon& row) { sieve.Offer(row); });
  std::vector<StoredBeacon> found = sieve.Take();
  store.AddReceptions(found);
  for (StoredBeacon& beacon : found) {
    byDigest[beacon.digest].push_back(beacons.size());
    const StoredReception first = beacon.receptions.front();
    beacons.push_back({std::move(beacon), first, {}, false, false});
  }

  ArchiveChanges changes;
  struct StationTally {
    std::int64_t beacons = 0;
    std::int64_t first = kNoTime;
    std::int64_t last = kNoTime;
  };
  std::unordered_map<int, StationTally> tally;
  const auto heardAt = [&](int station, std::int64_t millis) {
    StationTally& t = tally[station];
    if (millis == kNoTime) return;
    t.first = t.first == kNoTime ? millis : std::min(t.first, millis);
    t.last = std::max(t.last, millis);
  };

  for (std::size_t i = 0; i < pending_.size(); ++i) {
    const Reception& in = pending_[i];
    const StoredReception r{in.millis.value_or(kNoTime), stations_.at(in.station),
                            sources_.at(in.source)};
    ++counts_.beacons;
    std::vector<std::size_t>& same = byDigest[digests[i]];
    // The beacons of these very bytes that this reception joins: without a
    // time, the one from the same station and source without one; with a
    // time, those within ten minutes of it (two when it bridges them).
    std::vector<std::size_t> joins;
    for (const std::size_t c : same) {
      const Candidate& b = beacons[c];
      if (b.removed || !(b.beacon.bytes == in.bytes)) continue;
      if (r.millis == kNoTime) {
        if (!Timed(b.beacon) && b.beacon.receptions.front() == r) joins.push_back(c);
      } else if (Timed(b.beacon) &&
                 r.millis >= b.beacon.receptions.front().millis - kSameBeaconMillis &&
                 r.millis <= LastTime(b.beacon) + kSameBeaconMillis) {
        joins.push_back(c);
      }
    }
    if (joins.empty()) {
      Candidate made;
      made.beacon.id = nextId_++;
      made.beacon.digest = digests[i];
      made.beacon.bytes = in.bytes;
      made.beacon.receptions.push_back(r);
      made.fresh = true;
      same.push_back(beacons.size());
      beacons.push_back(std::move(made));
      ++counts_.fresh;
      ++changes.receptionsAdded;
      tally[r.station].beacons += 1;
      heardAt(r.station, r.millis);
      continue;
    }
    ++counts_.heardBefore;
    std::sort(joins.begin(), joins.end(), [&](std::size_t a, std::size_t b) {
      return beacons[a].beacon.receptions.front().millis <
             beacons[b].beacon.receptions.front().millis;
    });
    const bool there = std::any_of(joins.begin(), joins.end(), [&](std::size_t c) {
      const auto& rs = beacons[c].beacon.receptions;
      return std::find(rs.begin(), rs.end(), r) != rs.end();
    });
    if (there) continue;  // this very reception: nothing to add
    Candidate& target = beacons[joins.front()];
    if (!Heard(target.beacon, r.station)) tally[r.station].beacons += 1;
    InsertInOrder(target.beacon.receptions, r);
    target.arrived.push_back(r);
    ++changes.receptionsAdded;
    heardAt(r.station, r.millis);
    for (std::size_t k = 1; k < joins.size(); ++k) {
      // Bridged: the later beacon becomes part of the earlier one.
      Candidate& later = beacons[joins[k]];
      std::set<int> both;
      for (const StoredReception& x : later.beacon.receptions) {
        if (Heard(target.beacon, x.station)) both.insert(x.station);
      }
      for (const int station : both) tally[station].beacons -= 1;
      for (const StoredReception& x : later.beacon.receptions) {
        InsertInOrder(target.beacon.receptions, x);
        target.arrived.push_back(x);  // its rows go with the later beacon
      }
      later.removed = true;
      if (later.beacon.id >= firstNewId_) {
        // Made by this addition: it was new, and now it is not.
        --counts_.fresh;
        ++counts_.heardBefore;
      }
    }
  }

  for (Candidate& c : beacons) {
    if (c.removed) {
      if (!c.fresh) changes.removed.push_back(c.beacon.id);
    } else if (c.fresh) {
      changes.added.push_back(std::move(c.beacon));
    } else if (!c.arrived.empty()) {
      // A kept beacon: receptions only appended, its first one moved when
      // an earlier one came.
      const StoredReception& first = c.beacon.receptions.front();
      const std::int64_t id = c.beacon.id;
      bool firstArrived = false;
      for (const StoredReception& x : c.arrived) {
        if (!firstArrived && x == first) {
          firstArrived = true;
        } else {
          changes.further.push_back({id, x});
        }
      }
      if (!(first == c.storedFirst)) {
        changes.firstChanged.push_back({id, first});
        changes.further.push_back({id, c.storedFirst});
      }
    }
  }
  for (const auto& [station, t] : tally) {
    changes.stations.push_back({station, t.beacons, t.first, t.last});
  }
  std::sort(changes.added.begin(), changes.added.end(),
            [](const StoredBeacon& a, const StoredBeacon& b) { return a.id < b.id; });
  store.Apply(changes);
  counts_.receptions += static_cast<std::uint64_t>(changes.receptionsAdded);
  pending_.clear();
}

void Archive::Writer::SetFigure(const std::string& name, std::optional<std::int64_t> value) {
  archive_.store_->SetFigure(name, value);
}

AddCounts Archive::Writer::Commit() {
  Flush();
  archive_.store_->Commit();
  open_ = false;
  return counts_;
}

}  // namespace vormak
