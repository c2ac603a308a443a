/*
 * Follows passes while records arrive live, writing a row and starting the --after-pass command
 * for each one that ends. RecordAdded, Tick and Finish drive `passes_`, and whichever gets an
 * ended pass back hands it to Ended. Commands run on threads kept in `commands_`, so decoding goes
 * on meanwhile; Finish and the destructor wait for them. An alarm counts towards a pass only if
 * AlarmRaised is called before the pass ends.
 */
#include "cli/pass_output.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>

#include "decoding/reception_time.h"
#include "export/after_pass.h"
#include "export/passes_csv.h"

extern char** environ;

namespace vormak::cli {
namespace {

// The timeout message in RunAndWait spells out this figure, so change both together.
constexpr auto kCommandTimeout = std::chrono::minutes(10);

std::string PassName(std::int64_t start, std::int64_t end) {
  return "the pass " + FormatUnixSecondsUtc(start) + " to " + FormatUnixSecondsUtc(end);
}

// Runs `arguments` without a shell, its standard input empty and its
// output on our standard error, and says how it ended.
void RunAndWait(const std::vector<std::string>& arguments, const std::string& pass) {
  // The pointers borrow the strings of `arguments`, which must outlive the spawn. The list must
  // not be empty, and the null pointer ends it as exec requires.
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t pid = 0;
  // Searches PATH and returns the error number itself, which is why errno is not read.
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  const std::string name = "--after-pass " + arguments.front() + " for " + pass;
  if (error != 0) {
    std::cerr << name + " could not be started: " + std::strerror(error) + "\n";
    return;
  }
  // A steady clock keeps the timeout unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + kCommandTimeout;
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the command runs, which lets the loop check the deadline between
    // polls 50 ms apart.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      std::cerr << name + ": " + std::strerror(errno) + "\n";
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait is for reaping the child, which would
      // otherwise remain a zombie.
      waitpid(pid, &status, 0);
      std::cerr << name + " took more than 10 minutes and was stopped\n";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (WIFEXITED(status)) {
    std::cerr << name + " exited with status " + std::to_string(WEXITSTATUS(status)) + "\n";
  } else if (WIFSIGNALED(status)) {
    std::cerr << name + " ended by signal " + std::to_string(WTERMSIG(status)) + "\n";
  }
}

}  // namespace

LivePassOutput::LivePassOutput(const BeaconDecoder& decoder, const Options& options,
                               std::FILE* rows, char decimalSeparator, const ExtraChannels* derived)
    : decoder_(decoder),
      rows_(rows),
      decimalSeparator_(decimalSeparator),
      table_(derived),
      command_(options.afterPass) {
  // Without a stream the passes are still followed, for the command's sake.
  if (rows_ == nullptr) return;
  std::string header;
  AppendPassesHeader(header, table_);
  if (std::fwrite(header.data(), 1, header.size(), rows_) != header.size() ||
      std::fflush(rows_) != 0) {
    failed_ = true;
  }
}

LivePassOutput::~LivePassOutput() { commands_.clear(); }

void LivePassOutput::RecordAdded(double nowSeconds) {
  // Records count from 1, so the count is the newest record's number; call this after the decoder
  // has taken the record.
  const int record = decoder_.RecordCount();
  // Seconds, as the table's pass rule takes them.
  const std::optional<std::int64_t> received = decoder_.RxSeconds(record);
  const std::optional<double> seconds =
      received ? std::optional<double>(static_cast<double>(*received)) : std::nullopt;
  if (const auto ended = passes_.Add(record, seconds, nowSeconds)) Ended(*ended);
}

void LivePassOutput::AlarmRaised(int record) { raisedAt_.push_back(record); }

// Lets a pass end by the clock when no further record arrives.
void LivePassOutput::Tick(double nowSeconds) {
  if (const auto ended = passes_.Tick(nowSeconds)) Ended(*ended);
}

// Closes the pass still open. That may start one more command, so the wait comes last.
void LivePassOutput::Finish() {
  if (const auto ended = passes_.Finish()) Ended(*ended);
  if (passes_.Untimed() > 0) std::cerr << UntimedRecordsText(passes_.Untimed()) << '\n';
  commands_.clear();  // each joined: waited for
}

void LivePassOutput::Ended(const LivePasses::Ended& pass) {
  // Every channel, in order.
  PassFigures figures =
      FiguresOf(pass.records, pass.times, static_cast<std::size_t>(table_.Count()),
                [&](std::size_t channel, int record) {
                  return table_.Value(decoder_, record, static_cast<int>(channel));
                });
  figures.number = ++number_;
  // Alarms raised at the pass's records; the rest belong to the next.
  const int last = *std::max_element(pass.records.begin(), pass.records.end());
  for (const int r : raisedAt_) {
    if (std::find(pass.records.begin(), pass.records.end(), r) != pass.records.end()) {
      ++figures.alarms;
    }
  }
  // With pass records 4, 5, 7 and alarms at 5, 6, 9, one alarm is counted, 5 and 6 are dropped,
  // and 9 is kept. Two alarms at one record count twice.
  std::erase_if(raisedAt_, [last](int r) { return r <= last; });
  if (rows_ != nullptr && !failed_) {
    std::string row;
    AppendPassRow(row, figures, decimalSeparator_);
    // Flushed per row, so the row is out before the command below starts. After a failure no more
    // rows are tried, but commands still run.
    if (std::fwrite(row.data(), 1, row.size(), rows_) != row.size() || std::fflush(rows_) != 0) {
      std::cerr << "the passes could not be written\n";
      failed_ = true;
    }
  }
  if (!command_.empty()) RunCommand(figures.start, figures.end);
}

void LivePassOutput::RunCommand(std::int64_t start, std::int64_t end) {
  std::vector<std::string> arguments = AfterPassArguments(command_, start, end);
  std::string pass = PassName(start, end);
  // The strings are moved into the closure because the thread outlives this call.
  commands_.emplace_back(
      [arguments = std::move(arguments), pass = std::move(pass)] { RunAndWait(arguments, pass); });
}

}  // namespace vormak::cli
