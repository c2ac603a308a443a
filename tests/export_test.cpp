#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>

#include "export/atomic_write.h"
#include "export/csv_export.h"
#include "export/export_path.h"
#include "export/tlm_report.h"
#include "tests/test_support.h"

namespace vormak {
namespace {

// Cuts at each CR LF and leaves the separators out, so "a\r\nb\r\n" gives "a" and "b" with start
// moving 0, 3, 6. Text after the last CR LF is not returned; the check below reports it instead,
// because start then stops short of the size.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // EXPECT rather than ASSERT, since gtest's fatal checks return without a value and cannot stand
  // in a function that returns one.
  EXPECT_EQ(start, text.size()) << "every line, the last included, ends with CR LF";
  return lines;
}

struct PathCase {
  const char* input;
  const char* extension;
  const char* expected;
};

// The cut looks at the file name alone, so the dot in "/logs.old" stays. Where the result would be
// the input itself, ".decoded" goes in before the extension, so an export cannot overwrite its
// source: obs.csv gives obs.decoded.csv, while obs.2019.csv gives obs.csv, already a different
// file. An empty path stays empty.
TEST(ExportPathFor, CutsTheFileNameAtItsFirstDot) {
  const PathCase cases[] = {
      {"/data/pass1.kss", ".csv", "/data/pass1.csv"},
      {"/data/pass1.2019.kss", ".csv", "/data/pass1.csv"},
      {"/logs.old/pass1.kss", ".csv", "/logs.old/pass1.csv"},
      {"/logs.old/pass1.kss", ".tlm", "/logs.old/pass1.tlm"},
      {"/data/obs.csv", ".csv", "/data/obs.decoded.csv"},
      {"/data/obs.csv", ".tlm", "/data/obs.tlm"},
      {"/data/obs.2019.csv", ".csv", "/data/obs.csv"},
      {"/data/report.tlm", ".tlm", "/data/report.decoded.tlm"},
      {"/data/pass1", ".csv", "/data/pass1.csv"},
      {"/my.logs/pass1", ".tlm", "/my.logs/pass1.tlm"},
      {"pass1.kss", ".csv", "pass1.csv"},
      {"", ".csv", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(ExportPathFor(c.input, c.extension), c.expected) << c.input;
  }
}

TEST(CsvExport, WritesAHeaderAndOneLinePerRecord) {
  BeaconDecoder decoder;
  decoder.CurrentTimestamp = "2019-01-10 12:34:56";
  test::FrameBuilder frame(138);
  // Values are big-endian. Uptime is 1*65536 + 81*256 + 128 = 86400, the battery 28*256 + 32 =
  // 7200 thousandths of a volt, and 0xFE4D is -435 as a signed 16-bit number, which over 128 gives
  // -3.3984375.
  frame
      .Set(56, {0, 1, 81, 128})  // uptime 86400
      .Set(69, {28, 32})         // battery 7.2 V
      .Set(125, {0xFE, 0x4D})    // -3.3984375 C
      .Set(103, {7});            // reset cause 7
  test::DecodeFrame(decoder, frame.bytes());
  // A record takes the timestamp current when its frame is decoded, so this must be set between
  // the two frames. The explicit length counts five bytes: two that are not ASCII, a letter, a
  // semicolon and another letter.
  decoder.CurrentTimestamp = std::string("\xE9t\xE9;x", 5);
  test::DecodeFrame(decoder, test::FrameBuilder(138).bytes());

  const std::string csv = CsvExportText(decoder, CatalogueCaptions(), '.');
  const std::vector<std::string> lines = SplitCrLf(csv);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("time;UHF Ant Temp;UHF Ant Status;"));
  EXPECT_TRUE(lines[0].ends_with(";Solar Temp Z-;ACS Mode;ADE Mode;"));
  EXPECT_TRUE(lines[1].starts_with("2019-01-10 12:34:56;"));
  EXPECT_NE(lines[1].find(";86400.00;"), std::string::npos);
  EXPECT_NE(lines[1].find(";7.20;"), std::string::npos);
  EXPECT_NE(lines[1].find(";-3.40;"), std::string::npos);
  EXPECT_NE(lines[1].find(";7.00;"), std::string::npos) << "codes are numbers, never names";
  EXPECT_TRUE(lines[2].starts_with(std::string("\xE9t\xE9;x;", 6))) << "bytes pass unchanged";
  // A semicolon follows the time and each of the 43 channels, hence 44. The third line is left out
  // because its timestamp holds a semicolon of its own, which the export neither quotes nor
  // escapes.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ';'), 44) << i;
  }
  EXPECT_EQ(CsvExportText(decoder, CatalogueCaptions(), '.'), csv) << "the same twice";

  // Only the decimal mark changes; fields are still parted by semicolons, so a decimal comma
  // cannot be taken for a separator.
  const std::string comma = CsvExportText(decoder, CatalogueCaptions(), ',');
  EXPECT_NE(comma.find(";7,20;"), std::string::npos);
}

TEST(CsvExport, WritesTheHeaderAloneForAnEmptyTable) {
  const BeaconDecoder decoder;
  EXPECT_EQ(SplitCrLf(CsvExportText(decoder, CatalogueCaptions(), '.')).size(), 1u);
}

TEST(CsvExport, ALargeTableIsEveryRecordsRowInOrderWhateverTheSinkDoes) {
  // Enough records for the rows to be written on several threads, each
  // with its own bytes and a reception time of its own or a text.
  BeaconDecoder decoder;
  decoder.SetMaxRecords(100'000);
  std::uint32_t seed = 7;
  for (int r = 1; r <= 20'000 + 77; ++r) {
    std::vector<std::uint8_t> raw(BeaconBytes::kSize);
    for (std::uint8_t& b : raw)
      b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    decoder.AppendBeacon(BeaconBytes::FromRaw(raw),
                         r % 5 == 0 ? std::nullopt : std::optional<std::int64_t>(r * 1000LL));
  }
  std::string expected;
  AppendCsvHeader(expected, CatalogueCaptions());
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    AppendCsvRow(expected, decoder.Record(r), ',');
  }
  std::string written;
  std::size_t pieces = 0;
  WriteCsvExport(decoder, CatalogueCaptions(), ',', [&](std::string_view piece) {
    written += piece;
    ++pieces;
  });
  EXPECT_EQ(written, expected);
  EXPECT_GT(pieces, 10u) << "handed on a piece at a time";

  // A sink that fails part way: the failure reaches the caller, nothing waits.
  int calls = 0;
  EXPECT_THROW(WriteCsvExport(decoder, CatalogueCaptions(), ',',
                              [&](std::string_view) {
                                if (++calls == 3) throw std::runtime_error("disk full");
                              }),
               std::runtime_error);
  EXPECT_EQ(calls, 3);
}

TEST(TlmReport, LaysOutThirtyLinesInFixedColumns) {
  BeaconRecord record;
  record.Values[0] = 21.456;
  record.Values[1] = 1;
  // Nonzero, so that channel 42 has a value to show and its absence from the report below comes
  // from the layout.
  record.Values[42] = 1;
  record.RxTime = "2019-01-10 12:34:56";
  record.BeaconId = "VORMAK-1";
  RecordView view;
  view.ShowRecord(record);
  const std::vector<std::string> lines =
      SplitCrLf(TlmReportText(view, CatalogueCaptions(), CatalogueUnits()));
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_TRUE(lines[0].starts_with("VORMAK-1 Telemetry Decoder   "));
  EXPECT_GT(lines[0].size(), 29u) << "a credit follows the title";
  EXPECT_EQ(lines[1], std::string(54, '='));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Timestamp: 2019-01-10 12:34:56");
  EXPECT_EQ(lines[4], "VORMAK-1");
  EXPECT_EQ(lines[5], "OBC Time: ");
  EXPECT_EQ(lines[6], "Last Reset Time: ");
  EXPECT_EQ(lines[7], "Last Cmd Time: ");
  EXPECT_EQ(lines[8], "");
  // The column widths are 32 for the caption, 10 for the value and 10 for the unit, then a
  // 4-character divider, then 32, 10 and 8 for the second channel: 56 + 50 = 106. The last column
  // is padded even though a status has no unit.
  EXPECT_EQ(lines[9], "UHF Ant Temp" + std::string(20, ' ') + "21.46" + std::string(5, ' ') + "C" +
                          std::string(9, ' ') + " |  " + "UHF Ant Status" + std::string(18, ' ') +
                          "1" + std::string(9, ' ') + std::string(8, ' '));
  EXPECT_EQ(lines[9].size(), 106u);
  EXPECT_TRUE(lines[29].starts_with("Solar Temp Z-")) << "the last pair is 40 and 41";
  EXPECT_NE(lines[29].find("ACS Mode"), std::string::npos);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("ADE Mode"), std::string::npos) << "channel 42 is not written";
  }
}

// The range is trimmed and made fit for a file name: a blank inside becomes "_" and a colon "-".
// Equal ends give one date, a single end gives "from-" or "to-". For a database address the name
// is its last path part without the query, put in the given folder; leading dots and "%" are
// dropped so the name cannot climb out of that folder, and an empty name becomes "archive".
TEST(ArchiveExportPath, NamesTheArchiveAndTheRangeBesideAFileElseInTheFolder) {
  struct Case {
    const char* archive;
    bool isFile;
    const char* from;
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/mission.sqlite", true, "", "", "/data/mission.csv"},
      {"/data/mission.sqlite", true, "2025-03-14", "2025-03-14", "/data/mission-2025-03-14.csv"},
      {"/data/mission.sqlite", true, "2025-03-14 10", " 2025-03-15 ",
       "/data/mission-2025-03-14_10-to-2025-03-15.csv"},
      {"/data/mission.sqlite", true, "2025", "", "/data/mission-from-2025.csv"},
      {"/data/mission.sqlite", true, "", "2025-03-14 10:19:21",
       "/data/mission-to-2025-03-14_10-19-21.csv"},
      {"/d.x/mission", true, "", "", "/d.x/mission.csv"},
      {"/data/m.csv", true, "", "", "/data/m.decoded.csv"},
      {"postgresql://op@db.example:5432/mission", false, "2025-03-14", "2025-03-14",
       "/home/op/mission-2025-03-14.csv"},
      {"postgresql://op@db/mission?sslmode=require", false, "", "", "/home/op/mission.csv"},
      {"postgresql://op@db/..%2F..", false, "", "", "/home/op/2F...csv"},
      {"postgresql://op@db/", false, "", "", "/home/op/archive.csv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArchiveExportPath(c.archive, c.isFile, c.from, c.to, "/home/op", ".csv"), c.expected)
        << c.archive << " " << c.from << " " << c.to;
  }
}

TEST(TlmReport, NeverCutsALongText) {
  BeaconRecord record;
  record.Values[4] = 4294967295;    // 10 characters
  record.Values[8] = 123456.78901;  // 12 characters
  RecordView view;
  view.ShowRecord(record);
  const std::vector<std::string> lines =
      SplitCrLf(TlmReportText(view, CatalogueCaptions(), CatalogueUnits()));
  EXPECT_EQ(lines[11].substr(32, 21), "4294967295           ") << "value, a blank, then unit";
  EXPECT_EQ(lines[13].substr(32, 15), "123456.78901 V ") << "never run into the unit";
  EXPECT_EQ(lines[13].size(), 109u);

  // A derived value as wide, in its section and among the alarms.
  const std::vector<DerivedText> derived = {{"OBC Clock Offset", "-55292883.00", "s"}};
  // The index kChannelCount, one past the last telemetry channel, stands for the first derived
  // value, as the last line of the report shows by carrying its caption.
  const std::vector<OutOfLimits> out = {
      {kChannelCount, {LimitLevel::Warning, LimitSide::Low, "0"}}};
  const std::vector<std::string> withDerived =
      SplitCrLf(TlmReportText(view, CatalogueCaptions(), CatalogueUnits(), &out, &derived));
  // Three lines follow the derived value, and the alarm is the last of them. The caption has 16
  // characters, so 16 blanks bring the value to column 32 like any channel's.
  EXPECT_EQ(withDerived[withDerived.size() - 4],
            "OBC Clock Offset" + std::string(16, ' ') + "-55292883.00 s");
  EXPECT_TRUE(
      withDerived.back().starts_with("OBC Clock Offset" + std::string(16, ' ') + "-55292883.00 s"))
      << withDerived.back();
}

TEST(WriteFileAtomically, WritesAndReplacesKeepingPermissions) {
  test::TempDir dir;
  const std::string path = (dir / "pass1.csv").string();
  ASSERT_FALSE(WriteFileAtomically(path, "first\r\n"));
  EXPECT_EQ(test::ReadFile(path), "first\r\n");
  // Under the common umask 022 a new file would get 0644, so 0640 after the second write shows
  // that the mode was carried over from the file replaced.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_FALSE(WriteFileAtomically(path, "second"));
  EXPECT_EQ(test::ReadFile(path), "second");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds and keeps the permission bits with
  // setuid, setgid and sticky.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file left";
}

TEST(WriteFileAtomically, ReportsAFailureAndLeavesNothingBehind) {
  test::TempDir dir;
  // The missing parent folder is not created; the system's own reason comes back as the failure
  // text.
  const WriteFailure noFolder = WriteFileAtomically((dir / "missing/pass1.csv").string(), "x");
  ASSERT_TRUE(noFolder);
  EXPECT_EQ(*noFolder, "No such file or directory");

  std::filesystem::create_directory(dir / "taken.csv");
  // A folder with something in it, so both its survival and that of its content can be checked
  // after the refused write.
  test::WriteFile(dir / "taken.csv" / "inside", std::string("kept"));
  const WriteFailure isFolder = WriteFileAtomically((dir / "taken.csv").string(), "x");
  ASSERT_TRUE(isFolder);
  EXPECT_EQ(test::ReadFile(dir / "taken.csv" / "inside"), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file left";

  const std::string text = WriteFailureText("/data/pass1.csv", *isFolder);
  EXPECT_TRUE(text.starts_with("/data/pass1.csv could not be written: "));
  EXPECT_EQ(text.find(" has been written"), std::string::npos);
  EXPECT_EQ(WrittenText("/data/pass1.csv"), "/data/pass1.csv has been written");
}

namespace fs = std::filesystem;

// Lists one level only and sorts, because a directory iterator gives its entries in no fixed order
// and the results are compared with literal lists.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Uses lstat, so a symbolic link reports itself and not what it points to. The type bits are left
// in; callers that compare permissions mask them off.
mode_t Mode(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// Where a path for output can lead, and what a write must leave there: a
// file's target replaced with its permissions, the links kept as links.
TEST(WriteFileAtomically, FollowsLinksToTheFileTheyNameKeepingLinkAndPermissions) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* written;  // the path written, in the folder
    const char* target;   // the file that must hold the content
    std::vector<std::string> entries;
    mode_t targetMode;  // 0: left to the umask
  };
  // Returns a step that makes a file with the given mode. The inner lambda copies name and mode,
  // since it runs after this call has returned.
  const auto file = [](const char* name, mode_t mode) {
    return [=](const fs::path& dir) {
      test::WriteFile(dir / name, std::string("old"));
      ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0);
    };
  };
  const Case cases[] = {
      {"new file", [](const fs::path&) {}, "out.csv", "out.csv", {"out.csv"}, 0},
      {"replaced file", file("out.csv", 0640), "out.csv", "out.csv", {"out.csv"}, 0640},
      {"link to a file",
       [&](const fs::path& dir) {
         file("real.csv", 0604)(dir);
         // A relative link target is resolved from the folder that holds the link, not from the
         // working directory of the test.
         fs::create_symlink("real.csv", dir / "link.csv");
       },
       "link.csv",
       "real.csv",
       {"link.csv", "real.csv"},
       0604},
      {"link to a link in another folder",
       [&](const fs::path& dir) {
         fs::create_directory(dir / "sub");
         file("sub/real.csv", 0600)(dir);
         fs::create_symlink(dir / "sub/real.csv", dir / "sub/inner");
         // The chain mixes both kinds of target: link.csv leads by a relative path to sub/inner,
         // which leads by an absolute one to sub/real.csv. Both links must survive the write.
         fs::create_symlink("sub/inner", dir / "link.csv");
       },
       "link.csv",
       "sub/real.csv",
       {"link.csv", "sub"},
       0600},
      {"link to no file yet",
       [](const fs::path& dir) { fs::create_symlink("later.csv", dir / "link.csv"); },
       "link.csv",
       "later.csv",
       {"later.csv", "link.csv"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir;
    c.prepare(dir.path());
    ASSERT_FALSE(WriteFileAtomically((dir / c.written).string(), "new\r\n"));
    EXPECT_EQ(test::ReadFile(dir / c.target), "new\r\n");
    EXPECT_TRUE(S_ISREG(Mode(dir / c.target)));
    if (std::string(c.written) != c.target) {
      EXPECT_TRUE(S_ISLNK(Mode(dir / c.written)));
    }
    if (c.targetMode != 0) {
      EXPECT_EQ(Mode(dir / c.target) & 07777, c.targetMode);
    }
    EXPECT_EQ(Names(dir.path()), c.entries) << "no temporary file left";
    // Only the case with two links has this folder. Its target lies there, so a temporary file
    // made beside the target would show up here and not in the outer listing.
    if (fs::exists(dir / "sub")) {
      EXPECT_EQ(Names(dir / "sub"), (std::vector<std::string>{"inner", "real.csv"}));
    }
  }
}

// A FIFO, a socket and a character device take the content as it comes:
// they stay what they were and nothing is made beside them.
TEST(WriteFileAtomically, StreamsIntoAFifoASocketAndADevice) {
  const std::string content(200000, 'x');  // more than a pipe holds at once
  struct Case {
    const char* name;
    // Makes the thing at the path and returns what its reader got.
    std::function<std::future<std::string>(const fs::path&, const fs::path&)> make;
    bool (*is)(mode_t);
    // False for the device, whose content cannot be read back; the loop also takes it as the sign
    // that the case needs root.
    bool readBack;
  };
  // Reads until read returns 0 or an error, so on a FIFO or a socket it ends only once the writing
  // side has closed.
  const auto readAll = [](int fd) {
    std::string got;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return got;
  };
  const Case cases[] = {
      {"fifo",
       [&](const fs::path& path, const fs::path& elsewhere) {
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         // A second name for it, so a write that replaced it cannot leave
         // the reader waiting for ever.
         const fs::path spare = elsewhere / "fifo";
         fs::create_hard_link(path, spare);
         // Detached and holding its own copy of the path, as it outlives the test. Opening for
         // writing and closing again gives a stuck reader its end of file; with O_NONBLOCK the
         // open fails at once when nobody reads.
         std::thread([spare] {
           std::this_thread::sleep_for(std::chrono::seconds(20));
           ::close(::open(spare.c_str(), O_WRONLY | O_NONBLOCK));
         }).detach();
         // Opening a FIFO for reading blocks until a writer opens it, so the open itself has to
         // happen on the other thread.
         return std::async(std::launch::async,
                           [=] { return readAll(::open(path.c_str(), O_RDONLY)); });
       },
       [](mode_t m) { return S_ISFIFO(m); }, true},
      {"socket",
       [&](const fs::path& path, const fs::path&) {
         const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The address starts zeroed and the last byte is never copied over, so the path stays
         // terminated.
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         EXPECT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         // Bound and listening before the future is returned, so the write can connect even if the
         // thread has not reached accept yet.
         EXPECT_EQ(::listen(server, 1), 0);
         return std::async(std::launch::async, [=] {
           const int client = ::accept(server, nullptr, nullptr);
           ::close(server);
           return readAll(client);
         });
       },
       [](mode_t m) { return S_ISSOCK(m); }, true},
      {"character device",
       [&](const fs::path& path, const fs::path&) {
         // The null device, made here: only root may.
         EXPECT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
         // Deferred work starts only when its result is asked for, which the loop does not do for
         // this case, so no thread is made.
         return std::async(std::launch::deferred, [] { return std::string(); });
       },
       [](mode_t m) { return S_ISCHR(m); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.readBack && ::geteuid() != 0) {
      std::cout << "not root: no device made for the " << c.name << " case\n";
      continue;
    }
    const test::TempDir dir;
    // Kept apart from dir, so the second name of the FIFO does not appear in the listing checked
    // at the end.
    const test::TempDir spares;
    const fs::path path = dir / "out.csv";
    // The reader must be under way before the write: the content exceeds what a pipe buffers, so a
    // write with nobody reading would never finish.
    std::future<std::string> reader = c.make(path, spares.path());
    const WriteFailure failure = WriteFileAtomically(path.string(), [&](const PieceWriter& write) {
      write(std::string_view(content).substr(0, 100000));
      write(std::string_view(content).substr(100000));
    });
    EXPECT_FALSE(failure) << *failure;
    if (c.readBack) {
      EXPECT_EQ(reader.get(), content);
    }
    EXPECT_TRUE(c.is(Mode(path)));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"}) << "no temporary file";
  }
}

TEST(WriteFileAtomically, RefusesAFolderSayingSo) {
  const test::TempDir dir;
  fs::create_directory(dir / "out");
  // A link to a folder must be refused like the folder itself, with the same message, and nothing
  // may be put inside.
  fs::create_symlink("out", dir / "link");
  for (const char* name : {"out", "link"}) {
    const WriteFailure failure = WriteFileAtomically((dir / name).string(), "x");
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "it is a folder; name a file to write");
  }
  EXPECT_TRUE(fs::is_empty(dir / "out"));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"link", "out"}));
}

}  // namespace
}  // namespace vormak

namespace vormak {
namespace {

TEST(WriteFileAtomically, TakesTheContentAPieceAtATime) {
  const test::TempDir dir;
  const auto path = dir / "table.csv";
  test::WriteFile(path, std::string("old"));
  BeaconDecoder decoder;
  // Enough records to make the table larger than a single piece, which the count of pieces below
  // depends on.
  for (int i = 0; i < 3000; ++i) test::DecodeFrame(decoder, test::FrameBuilder(138).bytes());
  int pieces = 0;
  const WriteFailure failure = WriteFileAtomically(path.string(), [&](const PieceWriter& write) {
    // Two callbacks are nested: the export hands each piece to the inner one, which counts it and
    // passes it on to the file writer. The result must equal the text built in one go.
    WriteCsvExport(decoder, CatalogueCaptions(), '.', [&](std::string_view piece) {
      ++pieces;
      write(piece);
    });
  });
  EXPECT_FALSE(failure);
  EXPECT_GT(pieces, 1) << "never held whole";
  EXPECT_EQ(test::ReadFile(path), CsvExportText(decoder, CatalogueCaptions(), '.'));
}

}  // namespace
}  // namespace vormak
