#include "ui/window/window_archive.h"

#include <filesystem>
#include <set>

#include "archive/archive_outputs.h"
#include "archive/file_additions.h"
#include "archive/live_archiving.h"
#include "decoding/reception_time.h"
#include "ui/common/qt_text.h"
#include "ui/settings/user_settings.h"
#include "ui/window/bottom_row.h"

namespace vormak {
namespace {

const char* const kAnyInputFilter =
    "Logs and SatNOGS Exports (*.kss *.csv)|*.kss;*.csv|All Files (*.*)|*.*";

// Blank text, even if it holds spaces, means an open end of the range and not an error.
std::optional<std::string> Bound(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  return ToBytes(text.trimmed());
}

// The window reads without writing, and a connection that cannot write
// cannot write a file's journal into it when it closes last: one that can
// does, and takes the journal and its shared memory away with it.
void Close(std::unique_ptr<Archive> archive, const std::string& name) {
  // The reading connection has to go first, so that the writing one opened below can be the last
  // to close.
  archive.reset();
  // The name is empty when nothing was open before, and a database URI names no file to tidy up.
  if (name.empty() || Archive::IsDatabaseUri(name)) return;
  try {
    // The result is not kept, so the connection closes at the end of this statement; opening and
    // closing it is the whole purpose.
    Archive::Open(name, ArchiveAccess::Write);
  } catch (const ArchiveError&) {
    // Not ours to write (another's file, gone): it stays as it is.
  }
}

}  // namespace

WindowArchive::~WindowArchive() { Close(std::move(archive_), name_); }

void WindowArchive::Take(std::unique_ptr<Archive> archive, const std::string& name) {
  // The new connection is in place before the old one goes. For an unchanged name the old one
  // simply closes on return, and the writing pass in Close is left for when another archive takes
  // over or this object ends.
  std::unique_ptr<Archive> previous = std::exchange(archive_, std::move(archive));
  if (name == name_) return;  // the same file, still open
  Close(std::move(previous), std::exchange(name_, name));
}

// Receptions of all records lie end to end in `heard`, and `offsets` has one entry more than there
// are records. Two records with 2 and 1 receptions give the offsets 0, 2, 3, so record 2 owns
// heard[2] alone. Station names are stored once and referred to by number.
WindowArchive::Loaded WindowArchive::Read(Archive& archive, const ArchiveRange& range,
                                          BeaconDecoder& table) {
  Loaded loaded;
  std::unordered_map<std::string, std::uint32_t> index;
  std::set<std::uint32_t> heardBy;
  loaded.offsets.push_back(0);
  archive.ForEachBeacon(range, true, [&](const ArchivedBeacon& beacon) {
    const int before = table.RecordCount();
    table.AppendBeacon(beacon.bytes, beacon.millis);
    // A beacon the table did not take gets no offset either, or record numbers and offsets would
    // drift apart.
    if (table.RecordCount() == before) return;  // past the table's limit
    ++loaded.beacons;
    if (beacon.millis) {
      // These follow the order in which beacons arrive, skipping those without a time; no times
      // are compared here.
      if (!loaded.first) loaded.first = beacon.millis;
      loaded.last = beacon.millis;
    }
    for (const ArchivedReception& r : beacon.receptions) {
      // The next free number is offered, and a station already known keeps its own: A, B, A become
      // 0, 1, 0.
      const auto [it, added] =
          index.try_emplace(r.station, static_cast<std::uint32_t>(loaded.stations.size()));
      if (added) loaded.stations.push_back(r.station);
      heardBy.insert(it->second);
      loaded.heard.push_back({it->second, r.millis.value_or(kNoTime)});
    }
    // Pushed even when a beacon has no receptions: two equal offsets then mark an empty range, and
    // the next record still finds its place.
    loaded.offsets.push_back(static_cast<std::uint32_t>(loaded.heard.size()));
  });
  loaded.stationsHeard = heardBy.size();
  return loaded;
}

// The caller's text and lastProblem_ stay plain; only the status line gets the words about the
// table.
QString WindowArchive::Said(const QString& problem) {
  lastProblem_ = problem;
  services_.row->SayProblem(problem + "; the table is as it was");
  return problem;
}

void WindowArchive::Open(const ArchiveRequest& proposed, const BeaconDecoder& decoder) {
  if (services_.chooser == nullptr) return;
  ArchiveRequest offered = proposed;
  // Only a missing archive name is filled in from the settings; a proposed range stays as given.
  if (offered.archive.isEmpty()) offered.archive = FromPath(services_.settings->Get().archive);
  // The callback holds `decoder` by reference, so it must live for as long as the chooser may call
  // back.
  services_.chooser->ChooseArchive(
      services_.parent, offered,
      [this, &decoder](const ArchiveRequest& request) { return LoadRange(request, decoder); });
}

std::optional<QString> WindowArchive::LoadRange(const ArchiveRequest& request,
                                                const BeaconDecoder& decoder) {
  // Refused before anything has begun, so this return owes no EndLoad; the returns further down
  // each call it.
  if (!services_.loads->BeginLoad()) return QString("a load is under way");
  const std::string name = ToPath(request.archive);
  std::optional<QString> problem;
  BeaconDecoder table = decoder.WithEmptyTable();
  Loaded loaded;
  std::unique_ptr<Archive> archive;
  services_.busy->Show();
  try {
    const RangeResult range = ArchiveRangeOf(Bound(request.from), Bound(request.to), std::nullopt);
    if (!range.error.empty()) throw ArchiveError(range.error);
    // A missing file gets a message of its own. A URI is no path to look up, so it goes straight
    // to Archive::Open.
    if (!Archive::IsDatabaseUri(name) && !std::filesystem::exists(name)) {
      problem = "no such archive: " + request.archive;
    } else {
      archive = Archive::Open(name, ArchiveAccess::Read);
      loaded = Read(*archive, range.range, table);
      // A range without beacons counts as a problem, which keeps it from replacing the window's
      // records with an empty table.
      if (table.RecordCount() == 0) {
        problem = request.archive + ": no beacons" +
                  (range.range.from || range.range.to ? " in that range" : "");
      }
    }
  } catch (const ArchiveError& error) {
    problem = request.archive + ": " + FromBytes(error.what());
  }
  // Reached after success and after a caught ArchiveError alike, and before MayReplaceTable can
  // put a question to the user.
  services_.busy->Restore();
  if (problem) {
    Said(*problem);
    services_.loads->EndLoad();
    return problem;
  }
  lastProblem_.clear();
  // Declining is not a problem: nullopt is returned as after a load, while the table and the open
  // archive stay as they were.
  if (!services_.loads->MayReplaceTable(request.archive)) {
    services_.loads->EndLoad();
    return std::nullopt;
  }
  request_ = request;
  // Set before ReplaceTable shows the new records, so that Heard and Stations can answer for them
  // by then.
  loaded_ = std::move(loaded);
  services_.settings->Edit().archive = name;
  services_.settings->Remember({{"ARCHIVE", name}});
  // Exports go beside an archive file, as beside a file read.
  const QString currentInput = Archive::IsDatabaseUri(name) ? QString() : FromPath(name);
  // Both numbers are read now because `table` is moved away below.
  const std::uint64_t dropped = table.DroppedBeacons();
  const int limit = table.MaxRecords();
  // The live session ends first: its writer is done with the archive before
  // one that is no longer shown is closed.
  services_.loads->ReplaceTable(std::move(table), currentInput);
  Take(std::move(archive), name);
  // Has to follow Take, since the text begins with name_.
  QString status = LoadedText();
  if (dropped > 0) status += "; " + FromBytes(DroppedBeaconsText(dropped, limit, kRaiseLimit));
  services_.row->SetStatus(status);
  services_.loads->EndLoad();
  return std::nullopt;
}

void WindowArchive::Create(const QString& dialogFolder, const BeaconDecoder& decoder) {
  if (services_.chooser == nullptr) return;
  ArchiveRequest offered;
  offered.archive =
      dialogFolder.isEmpty() ? QString("mission.sqlite") : dialogFolder + "/mission.sqlite";
  // Captured by reference and read right after CreateArchive, so this relies on the callback
  // having run by the time that call returns.
  bool made = false;
  services_.chooser->CreateArchive(
      services_.parent, offered,
      [this, &made](const ArchiveRequest& request) -> std::optional<QString> {
        const std::string name = ToPath(request.archive);
        if (const std::optional<std::string> problem = Archive::NameProblem(name)) {
          return FromPath(*problem);
        }
        if (!Archive::IsDatabaseUri(name) && std::filesystem::exists(name)) {
          return request.archive + " is there already: File > Open Mission Archive\u2026 opens it";
        }
        std::unique_ptr<Archive> created;
        try {
          // The creating connection closes at once; the one kept is opened for reading, as for an
          // archive that was there before.
          Archive::Open(name, ArchiveAccess::Create);
          created = Archive::Open(name, ArchiveAccess::Read);
        } catch (const ArchiveError& error) {
          return request.archive + ": " + FromBytes(error.what());
        }
        Take(std::move(created), name);
        // Both ends are left open, so the reload after adding files takes in beacons of whatever
        // time.
        request_ = {request.archive, QString(), QString()};
        services_.settings->Edit().archive = name_;
        services_.settings->Remember({{"ARCHIVE", name_}});
        services_.row->SetStatus(request.archive +
                                 ": a new mission archive; File > Add Files to Archive\u2026 "
                                 "adds to it");
        made = true;
        return std::nullopt;
      });
  if (made) AddFilesChosen(dialogFolder, decoder);
}

void WindowArchive::AddFilesChosen(const QString& dialogFolder, const BeaconDecoder& decoder) {
  if (!IsOpen()) {
    services_.row->SetStatus("Open a mission archive first: File > Open Mission Archive\u2026");
    return;
  }
  const std::optional<QStringList> chosen =
      services_.files->ChooseFiles(services_.parent, kAnyInputFilter, dialogFolder);
  if (!chosen || chosen->isEmpty()) return;
  services_.busy->Show();
  // With no format given, AddFiles picks one for each file from its path.
  const QStringList said =
      AddFiles(*chosen, std::nullopt, services_.settings->Station(), services_.settings->Mission());
  services_.busy->Restore();
  // The range again, with what was added.
  LoadRange(request_, decoder);
  // The status the reload left is read back and put after the additions, so that neither message
  // hides the other.
  services_.row->SetStatus(said.join("; ") + "; " + services_.row->Status());
}

// Empty offsets are what make ShowsRange false. The name and connection stay, so files and live
// beacons can still be added.
void WindowArchive::ForgetRecords() { loaded_ = Loaded(); }

QString WindowArchive::LoadedText() const {
  const Loaded& l = loaded_;
  QString text = FromPath(name_) + ": " + QString::number(l.beacons) +
                 (l.beacons == 1 ? " beacon" : " beacons");
  // `first` and `last` are set together, so one test covers both; if no beacon had a time, the
  // period is left out. Milliseconds are cut to whole seconds.
  if (l.first) {
    text += " from " + FromBytes(FormatUnixSecondsUtc(*l.first / 1000)) + " to " +
            FromBytes(FormatUnixSecondsUtc(*l.last / 1000));
  }
  text += QString(", %1 station%2").arg(l.stationsHeard).arg(l.stationsHeard == 1 ? "" : "s");
  return text;
}

RecordStations WindowArchive::Stations() const {
  RecordStations stations;
  const std::vector<std::uint32_t>& offsets = loaded_.offsets;
  // Records count from 1 and offsets from 0. Starting at 1 also skips the loop when nothing is
  // loaded and `offsets` is empty.
  for (std::size_t r = 1; r < offsets.size(); ++r) {
    for (std::uint32_t i = offsets[r - 1]; i < offsets[r]; ++i) {
      stations.Add(static_cast<int>(r), loaded_.stations[loaded_.heard[i].station]);
    }
  }
  return stations;
}

QString WindowArchive::Heard(int record) const {
  const std::vector<std::uint32_t>& offsets = loaded_.offsets;
  // With three offsets, records 1 and 2 are valid and 3 is past the end; with nothing loaded,
  // every number is refused.
  if (record < 1 || static_cast<std::size_t>(record) >= offsets.size()) return {};
  QStringList who;
  for (std::uint32_t i = offsets[static_cast<std::size_t>(record - 1)];
       i < offsets[static_cast<std::size_t>(record)]; ++i) {
    const Hearing& h = loaded_.heard[i];
    who << FromBytes(loaded_.stations[h.station]) +
               (h.millis == kNoTime ? QString(" (no time)")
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
      // A file that cannot be read gets its line and the loop goes on to the next one.
      said << FromPath(added.readFailure ? ReadFailureText({file, *added.readFailure})
                                         : AddedText(file, added.counts));
      if (added.foreign.Count() > 0) said << FromPath(file + ": " + added.foreign.Text("added"));
    } catch (const ArchiveError& error) {
      said << FromPath(name_ + ": " + error.what() + "; " + file + " was not added");
      // An ArchiveError ends the run: the files after this one are not tried, and the lines for
      // earlier ones are still returned.
      break;
    }
  }
  return said;
}

std::unique_ptr<LiveArchiving> WindowArchive::LiveSink(
    const std::string& station, const std::string& server,
    std::function<void(const std::string&)> say) {
  if (!IsOpen()) return nullptr;
  // A connection of its own: the window's stays free for reading. One that
  // cannot be made now is tried again as beacons come.
  return LiveArchiving::Open(name_, ArchiveAccess::Write, station, server,
                             services_.settings->Mission(), std::move(say));
}

}  // namespace vormak
