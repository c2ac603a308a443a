/*
 * Loads a range of a mission archive into the decoder's table and remembers, for each record,
 * which stations heard it and when. Load does the reading, and LoadRange wraps it with the busy
 * pointer, the settings and the status line; Open and AddFilesChosen both end in LoadRange. The
 * receptions lie in one flat vector cut up by offsets_, which Heard reads back by record number.
 * Reading, adding files and live archiving each use a connection of their own, and the latter two
 * need an archive to be open already.
 */
#include "ui/window_archive.h"

#include <set>

#include "archive/file_additions.h"
#include "archive/live_archiving.h"
#include "decoding/reception_time.h"
#include "ui/bottom_row.h"
#include "ui/qt_text.h"
#include "ui/user_settings.h"

namespace vormak {
namespace {

const char* const kAnyInputFilter =
    "Logs and SatNOGS Exports (*.kss *.csv)|*.kss;*.csv|All Files (*.*)|*.*";

// A blank field means no bound at that end, so it must become nullopt and not an empty string to
// be parsed as a time.
std::optional<std::string> Bound(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  return ToBytes(text.trimmed());
}

}  // namespace

// The old receptions are dropped first, since they describe records that are no longer in the
// table. name_, request_ and archive_ are replaced only after the whole range has been read, so an
// ArchiveError leaves the archive opened before as the open one.
void WindowArchive::Load(const ArchiveRequest& request, BeaconDecoder& decoder) {
  ForgetRecords();
  const std::string name = ToPath(request.archive);
  const RangeResult range = ArchiveRangeOf(Bound(request.from), Bound(request.to), std::nullopt);
  if (!range.error.empty()) throw ArchiveError(range.error);
  std::unique_ptr<Archive> archive = Archive::Open(name, ArchiveAccess::Read);
  std::unordered_map<std::string, std::uint32_t> index;
  std::set<std::uint32_t> heardBy;
  // The leading 0 gives record 1 a start. Beacons with 2, 0 and 1 receptions lead to offsets 0, 2,
  // 2, 3: record 1 has heard_[0] and heard_[1], record 2 none, record 3 heard_[2].
  offsets_.push_back(0);
  const std::uint64_t droppedBefore = decoder.DroppedBeacons();
  archive->ForEachBeacon(range.range, true, [&](const ArchivedBeacon& beacon) {
    const int before = decoder.RecordCount();
    decoder.AppendBeacon(beacon.bytes, beacon.millis);
    // A beacon that added no record must add no offset either, or each later record number would
    // point at another record's receptions.
    if (decoder.RecordCount() == before) return;  // past the table's limit
    ++beacons_;
    if (beacon.millis) {
      // These follow the order in which the beacons are delivered and are not a minimum and
      // maximum. Beacons without a time are passed over, so both are set or neither is.
      if (!first_) first_ = beacon.millis;
      last_ = beacon.millis;
    }
    for (const ArchivedReception& r : beacon.receptions) {
      // A new station gets the current size of stations_ as its number and is appended right
      // after, so the number is its position there. A known one keeps its number, and its name is
      // stored once.
      const auto [it, added] =
          index.try_emplace(r.station, static_cast<std::uint32_t>(stations_.size()));
      if (added) stations_.push_back(r.station);
      heardBy.insert(it->second);
      heard_.push_back({it->second, r.millis.value_or(kNoTime)});
    }
    offsets_.push_back(static_cast<std::uint32_t>(heard_.size()));
  });
  dropped_ = decoder.DroppedBeacons() - droppedBefore;
  stationsHeard_ = heardBy.size();
  name_ = name;
  request_ = request;
  archive_ = std::move(archive);
}

void WindowArchive::Open(const ArchiveRequest& proposed, BeaconDecoder& decoder) {
  if (services_.chooser == nullptr) return;
  ArchiveRequest offered = proposed;
  // An empty proposal falls back to the archive remembered by the last successful load.
  if (offered.archive.isEmpty()) offered.archive = FromPath(services_.settings->Get().archive);
  if (const std::optional<ArchiveRequest> request =
          services_.chooser->ChooseArchive(services_.parent, offered)) {
    LoadRange(*request, decoder);
  }
}

void WindowArchive::LoadRange(const ArchiveRequest& request, BeaconDecoder& decoder) {
  // A refusal must return before anything is touched, because another load is then using the
  // table. After a successful BeginLoad, an ArchiveError ends up as status text and control still
  // reaches EndLoad.
  if (!services_.loads->BeginLoad()) return;
  services_.busy->Show();
  QString status, currentInput;
  try {
    Load(request, decoder);
    status = LoadedText();
    // Reached only when Load did not throw, so an archive that failed to open is not remembered.
    services_.settings->Edit().archive = name_;
    services_.settings->Remember({{"ARCHIVE", name_}});
    // Exports go beside an archive file, as beside a file read.
    if (!Archive::IsDatabaseUri(name_)) currentInput = FromPath(name_);
  } catch (const ArchiveError& error) {
    status = request.archive + ": " + FromBytes(error.what());
  }
  services_.busy->Restore();
  if (decoder.DroppedBeacons() > 0) {
    status += "; " + FromBytes(DroppedBeaconsText(decoder.DroppedBeacons(), decoder.MaxRecords(),
                                                  kRaiseLimit));
  }
  services_.loads->ShowLoadedTable(currentInput);
  services_.row->SetStatus(status);
  services_.loads->EndLoad();
}

void WindowArchive::AddFilesChosen(const QString& dialogFolder, BeaconDecoder& decoder) {
  if (!IsOpen()) {
    services_.row->SetStatus("Open a mission archive first: File > Open Mission Archive\u2026");
    return;
  }
  const std::optional<QStringList> chosen =
      services_.files->ChooseFiles(services_.parent, kAnyInputFilter, dialogFolder);
  if (!chosen || chosen->isEmpty()) return;
  services_.busy->Show();
  // No format is given, so AddFiles picks one for each file from its path.
  const QStringList said =
      AddFiles(*chosen, std::nullopt, services_.settings->Station(), services_.settings->Mission());
  services_.busy->Restore();
  // The range again, with what was added.
  LoadRange(request_, decoder);
  // LoadRange has just written its own status; it is read back and put after the lines about the
  // added files, so both stay visible.
  services_.row->SetStatus(said.join("; ") + "; " + services_.row->Status());
}

// Leaves name_, request_ and archive_ alone: the archive stays open and its range can be loaded
// again. AddFilesChosen relies on this, as it passes request_ itself by reference through
// LoadRange to Load, which calls this before reading the request.
void WindowArchive::ForgetRecords() {
  offsets_.clear();
  heard_.clear();
  stations_.clear();
  first_.reset();
  last_.reset();
  beacons_ = 0;
  dropped_ = 0;
  stationsHeard_ = 0;
}

QString WindowArchive::LoadedText() const {
  QString text =
      FromPath(name_) + ": " + QString::number(beacons_) + (beacons_ == 1 ? " beacon" : " beacons");
  // Testing first_ is enough, because Load sets last_ whenever it sets first_. The times are in
  // milliseconds, and dividing by 1000 drops the fraction.
  if (first_) {
    text += " from " + FromBytes(FormatUnixSecondsUtc(*first_ / 1000)) + " to " +
            FromBytes(FormatUnixSecondsUtc(*last_ / 1000));
  }
  text += QString(", %1 station%2").arg(stationsHeard_).arg(stationsHeard_ == 1 ? "" : "s");
  return text;
}

QString WindowArchive::Heard(int record) const {
  // offsets_ has one entry more than there are records, so the highest valid record is size() - 1.
  // With nothing loaded it is empty and each record is refused here.
  if (record < 1 || static_cast<std::size_t>(record) >= offsets_.size()) return {};
  QStringList who;
  for (std::uint32_t i = offsets_[static_cast<std::size_t>(record - 1)];
       i < offsets_[static_cast<std::size_t>(record)]; ++i) {
    const Hearing& h = heard_[i];
    who << FromBytes(stations_[h.station]) + (h.millis == kNoTime
                                                  ? QString(" (no time)")
                                                  : " at " + FromBytes(MillisText(h.millis)));
  }
  return "heard by " + who.join(", ");
}

QStringList WindowArchive::AddFiles(const QStringList& paths, std::optional<InputFormat> format,
                                    const std::string& station, const MissionBeacons& mission) {
  QStringList said;
  // The window reads on a connection that cannot write: additions take one
  // of their own.
  std::unique_ptr<Archive> writing;
  // If the archive cannot be opened for writing, no file is tried and the single line returned
  // says so.
  try {
    writing = Archive::Open(name_, ArchiveAccess::Write);
  } catch (const ArchiveError& error) {
    return {FromPath(name_ + ": " + error.what() + "; nothing was added")};
  }
  for (const QString& path : paths) {
    const std::string file = ToPath(path);
    try {
      const FileAddition added =
          AddFileToArchive(*writing, file, format.value_or(FormatForPath(file)), station, mission);
      // A file that cannot be read costs only its own line and the loop goes on. An ArchiveError
      // concerns the archive itself, so it ends the loop; files after that one are neither tried
      // nor mentioned.
      said << FromPath(added.readFailure ? ReadFailureText({file, *added.readFailure})
                                         : AddedText(file, added.counts));
      if (added.foreign.Count() > 0) said << FromPath(file + ": " + added.foreign.Text("added"));
    } catch (const ArchiveError& error) {
      said << FromPath(name_ + ": " + error.what() + "; " + file + " was not added");
      break;
    }
  }
  return said;
}

// Null means that no archive is open. The caller owns the result, and an ArchiveError from opening
// the connection is not caught here but passes to the caller.
std::unique_ptr<LiveArchiving> WindowArchive::LiveSink(
    const std::string& station, const std::string& server,
    std::function<void(const std::string&)> say) {
  if (!IsOpen()) return nullptr;
  // A connection of its own: the window's stays free for reading.
  return std::make_unique<LiveArchiving>(name_, Archive::Open(name_, ArchiveAccess::Write), station,
                                         server, services_.settings->Mission(), std::move(say));
}

}  // namespace vormak
