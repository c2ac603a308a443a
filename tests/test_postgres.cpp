/*
 * Creates a private PostgreSQL cluster with initdb, runs it with pg_ctl and hands out databases on
 * it. The constructor's order matters: initdb needs the password file and makes the data folder,
 * the settings go into that folder, and only then does the server start. Run carries out the
 * initdb and pg_ctl calls and changes user when the test is root. NewDatabase connects through
 * libpq, and the URIs it returns leave the password to PGPASSWORD.
 */
#include "tests/test_postgres.h"

#include <glob.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/child_process.h"
#include "tests/test_kiss_server.h"

namespace vormak::test {
namespace {

std::string PostgresBin() {
  glob_t found{};
  ::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found);
  std::string bin;
  // glob returns its matches sorted, so the last one stays.
  for (std::size_t i = 0; i < found.gl_pathc; ++i) bin = found.gl_pathv[i];  // the newest
  ::globfree(&found);
  if (bin.empty()) throw std::runtime_error("no initdb: scripts/deps installs postgresql");
  // Keeps the final slash, so a tool's name can be appended directly.
  return bin.substr(0, bin.rfind('/') + 1);
}

}  // namespace

void TestPostgres::Run(const std::vector<std::string>& command) const {
  std::vector<std::string> argv;
  // The "--" ends runuser's own options, so that -D and the like reach the tool.
  if (::geteuid() == 0) argv = {"/usr/sbin/runuser", "-u", "postgres", "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  ChildProcess process(argv, {"PATH=/usr/bin:/bin", "LC_ALL=C"});
  if (process.Wait(std::chrono::seconds(60)) != 0) {
    throw std::runtime_error(command.front() + " failed: " + process.Out() + process.Err());
  }
}

TestPostgres::TestPostgres(int sharedBuffersMb) : bin_(PostgresBin()), port_(FreePort()) {
  const std::filesystem::path data = dir_ / "data";
  WriteFile(dir_ / "password", password_ + "\n");
  if (::geteuid() == 0) {
    // The server's user owns its folder.
    ChildProcess chown({"/bin/chown", "-R", "postgres:postgres", dir_.path().string()});
    if (chown.Wait() != 0) throw std::runtime_error("chown failed: " + chown.Err());
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
  }
  Run({bin_ + "initdb", "-D", data.string(), "-U", "vormak", "--auth=scram-sha-256",
       "--pwfile=" + (dir_ / "password").string(), "-E", "UTF8", "--locale=C", "--no-sync"});
  // The server reads this file after postgresql.conf, so these values win over those initdb wrote.
  WriteFile(data / "postgresql.auto.conf",
            "port = " + std::to_string(port_) + "\nunix_socket_directories = '" +
                dir_.path().string() + "'\nlisten_addresses = 'localhost'\nfsync = off\n" +
                "max_connections = 40\nshared_buffers = " + std::to_string(sharedBuffersMb) +
                "MB\n");
  if (::geteuid() == 0) {
    ChildProcess chown(
        {"/bin/chown", "postgres:postgres", (data / "postgresql.auto.conf").string()});
    chown.Wait();
  }
  Start();
  ::setenv("PGPASSWORD", password_.c_str(), 1);
}

TestPostgres::~TestPostgres() {
  try {
    Stop();
  } catch (const std::exception&) {
    // a server that will not stop is killed with the folder
  }
}

void TestPostgres::Start() {
  Run({bin_ + "pg_ctl", "-D", (dir_ / "data").string(), "-l", (dir_ / "log").string(), "-w", "-t",
       "60", "start"});
  // Reached only when pg_ctl succeeded, since Run throws otherwise.
  running_ = true;
}

void TestPostgres::Stop() {
  if (!running_) return;
  // Cleared first, so the destructor does not try a failed stop again.
  running_ = false;
  // An immediate stop skips the final checkpoint; the next Start recovers from the write-ahead
  // log.
  Run({bin_ + "pg_ctl", "-D", (dir_ / "data").string(), "-m", "immediate", "-w", "stop"});
}

std::string TestPostgres::Uri(const std::string& database) const {
  // The `host` parameter overrides localhost, and libpq takes a value starting with a slash as the
  // socket's folder.
  return "postgresql://vormak@localhost:" + std::to_string(port_) + "/" + database +
         "?host=" + dir_.path().string();
}

std::string TestPostgres::NewDatabase() {
  const std::string name = "archive" + std::to_string(++databases_);
  // CREATE DATABASE needs a connection to some existing database, and initdb makes "postgres".
  PGconn* connection = PQconnectdb((Uri("postgres") + "&password=" + password_).c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    // Copied now, because PQfinish frees the connection's message.
    const std::string what = PQerrorMessage(connection);
    PQfinish(connection);
    throw std::runtime_error("cannot reach the test server: " + what);
  }
  PGresult* result = PQexec(connection, ("CREATE DATABASE " + name).c_str());
  const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
  PQclear(result);
  PQfinish(connection);
  if (!made) throw std::runtime_error("cannot make a database");
  return Uri(name);
}

TestPostgres& SharedPostgres() {
  static TestPostgres server;
  return server;
}

}  // namespace vormak::test
