/*
 * Runs a private influxd process and talks to it over HTTP with libcurl. The constructor writes
 * the configuration and calls Start, which spawns the process and polls it until it answers; only
 * then can the admin user be created. Query and Write send their requests to that port through
 * Request, with the credentials from Login, and CreateDatabase and Points build on Query. Stop and
 * Start can alternate on one object, since configuration and data stay in its folder.
 */
#include "tests/test_influx.h"

#include <curl/curl.h>
#include <signal.h>

#include <stdexcept>

#include "tests/test_kiss_server.h"

namespace vormak::test {
namespace {

// libcurl may call this several times for one answer, so it appends; returning less than it was
// given would abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// GET or POST `url`; the status, the body into `body`.
long Request(const std::string& url, bool post, std::string& body,
             const std::string& payload = "") {
  CURL* curl = curl_easy_init();
  // Makes InfluxDB answer queries in CSV instead of JSON, which Points relies on.
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/csv");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // This option also turns the request into a POST. libcurl keeps only the pointer, so `payload`
  // must live until the transfer is done.
  if (post) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Stays 0 when no HTTP answer came, as on a refused connection or a timeout.
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return status;
}

std::string Escaped(const std::string& text) {
  char* escaped = curl_escape(text.c_str(), static_cast<int>(text.size()));
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

}  // namespace

TestInflux::TestInflux(std::uint64_t maxBodySize, bool authentication)
    : port_(FreePort()), authentication_(authentication) {
  const std::string folder = dir_.path().string();
  // For influxd's RPC listener, whose fixed default port would clash between servers running at
  // once.
  const int rpcPort = FreePort();
  WriteFile(dir_ / "influxdb.conf",
            "reporting-disabled = true\n"
            "bind-address = \"127.0.0.1:" +
                std::to_string(rpcPort) +
                "\"\n"
                "[meta]\n  dir = \"" +
                folder +
                "/meta\"\n"
                "[data]\n  dir = \"" +
                folder + "/data\"\n  wal-dir = \"" + folder +
                "/wal\"\n  query-log-enabled = false\n"
                "[retention]\n  enabled = false\n"
                "[shard-precreation]\n  enabled = false\n"
                "[monitor]\n  store-enabled = false\n"
                "[http]\n  enabled = true\n  bind-address = \"127.0.0.1:" +
                std::to_string(port_) + "\"\n  log-enabled = false\n" +
                (authentication ? "  auth-enabled = true\n" : "") +
                (maxBodySize > 0 ? "  max-body-size = " + std::to_string(maxBodySize) + "\n" : "") +
                "[continuous_queries]\n  enabled = false\n"
                "[subscriber]\n  enabled = false\n");
  Start();
  if (authentication) {
    // The first user may be made without logging in.
    std::string body;
    // Goes through Request because Query would add the login of a user who does not exist yet.
    Request("http://127.0.0.1:" + std::to_string(port_) + "/query?q=" +
                Escaped("CREATE USER admin WITH PASSWORD '" + Password() + "' WITH ALL PRIVILEGES"),
            true, body);
  }
}

// Starts with "&", so it can only follow a URL that already has a parameter.
std::string TestInflux::Login() const { return authentication_ ? "&u=admin&p=" + Password() : ""; }

// A refused write comes back as its status, where Query would throw.
long TestInflux::Write(const std::string& database, const std::string& lines) const {
  std::string body;
  return Request(WriteUrl(database) + Login(), true, body, lines);
}

TestInflux::~TestInflux() { Stop(); }

// Expects no server running: the new process needs the port an old one would still hold.
void TestInflux::Start() {
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/influxd", "-config", (dir_ / "influxdb.conf").string()},
      std::vector<std::string>{"HOME=" + dir_.path().string()});
  const std::string ping = "http://127.0.0.1:" + std::to_string(port_) + "/ping";
  if (!WaitUntil(
          [&] {
            std::string body;
            // A ready influxd answers /ping with 204 and no body; until it listens, Request gives
            // 0 and the polling goes on.
            return Request(ping, false, body) == 204;
          },
          std::chrono::seconds(60))) {
    throw std::runtime_error("influxd did not answer: " + server_->Err());
  }
}

void TestInflux::Stop() {
  // Makes a second Stop harmless, such as the destructor's after a test's own.
  if (!server_) return;
  server_->Signal(SIGTERM);
  if (server_->Wait(std::chrono::seconds(30)) != 0) server_->Signal(SIGKILL);
  server_.reset();
}

std::string TestInflux::WriteUrl(const std::string& database) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/write?db=" + database;
}

std::string TestInflux::Query(const std::string& database, const std::string& query) const {
  std::string body;
  // InfluxDB wants statements that change something as POST and reads as GET. The prefix test is
  // case-sensitive, so "create" would go out as GET.
  const long status =
      Request("http://127.0.0.1:" + std::to_string(port_) + "/query?db=" + Escaped(database) +
                  Login() + "&epoch=ms&q=" + Escaped(query),
              query.starts_with("CREATE"), body);
  if (status != 200) {
    throw std::runtime_error("query failed (" + std::to_string(status) + "): " + body);
  }
  return body;
}

void TestInflux::CreateDatabase(const std::string& database) const {
  Query(database, "CREATE DATABASE \"" + database + "\"");
}

std::uint64_t TestInflux::Points(const std::string& database) const {
  const auto cells = CsvCells(Query(database, "SELECT count(obc_time) FROM vormak1"));
  // The header row is name,tags,time,count, so a second row of vormak1,,0,42 gives 42. A
  // measurement without points has no second row and counts as 0.
  if (cells.size() < 2 || cells[1].size() < 4) return 0;
  return std::stoull(cells[1][3]);
}

std::vector<std::vector<std::string>> CsvCells(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one: "a""b",c becomes the cells a"b and c. Commas
      // and line ends inside quotes are kept as text.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n' || c == '\r') {
      // CR LF ends one row, not two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else {
      cell += c;
    }
  }
  // Takes in a last row without a line end; text that ends in one gets no extra empty row.
  if (!cell.empty() || !row.empty()) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vormak::test
