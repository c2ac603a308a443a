/*
 * Turns a decoder's records into semicolon-separated lines and passes the text to a sink in
 * pieces. WriteCsvExport writes the header, then takes one of three ways: batches on the calling
 * thread when there are extra channels, several workers when there are at least two runs and two
 * hardware threads, otherwise a plain loop. All three build the catalogue's columns through
 * AppendRecordRow, so these read the same whichever way is taken. CsvExportText is the same export
 * with a sink that collects the pieces.
 */
#include "export/csv_export.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "decoding/number_format.h"

namespace vormak {

ChannelTexts CatalogueCaptions() {
  ChannelTexts captions;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    captions[static_cast<std::size_t>(ch)] = Channel(ch).caption;
  }
  return captions;
}

ChannelTexts CatalogueUnits() {
  ChannelTexts units;
  for (int ch = 0; ch < kChannelCount; ++ch) units[static_cast<std::size_t>(ch)] = Channel(ch).unit;
  return units;
}

void AppendCsvHeader(std::string& out, const ChannelTexts& captions) {
  out += "time;";
  for (const std::string& caption : captions) {
    out += caption;
    out += ';';
  }
  out += "\r\n";
}

void AppendCsvRow(std::string& out, const BeaconRecord& record, char decimalSeparator) {
  out += record.RxTime;
  out += ';';
  for (const double value : record.Values) {
    AppendTwoDecimals(out, value, decimalSeparator);
    out += ';';
  }
  out += "\r\n";
}

namespace {

// A threshold in bytes, not a limit: it is tested after a whole line has been added, so a piece
// can run over it, but no line is split between two pieces.
constexpr std::size_t kPiece = 64 << 10;

// The row of AppendCsvRow for record r, without the record's other texts.
void AppendRecordRow(std::string& out, const BeaconDecoder& decoder, int r,
                     std::array<double, kChannelCount>& values, char decimalSeparator) {
  decoder.AppendRxTime(r, out);
  out += ';';
  decoder.DecodeValues(r, values);
  for (const double value : values) {
    AppendTwoDecimals(out, value, decimalSeparator);
    out += ';';
  }
}

void WriteRowsWithExtras(const BeaconDecoder& decoder, char decimalSeparator,
                         const std::function<void(std::string_view)>& sink,
                         const ExtraChannels& extra, std::string& out) {
  const int extras = extra.Count();
  // The extra channels' values a batch of records at a time.
  constexpr int kBatch = 4096;
  std::vector<double> extraValues;
  int batchFirst = 0, batchCount = 0;
  std::array<double, kChannelCount> values;
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    AppendRecordRow(out, decoder, r, values, decimalSeparator);
    // Records count from 1 and the batch starts out empty, so the first record already fills it.
    // With 5000 records the batches are 1 to 4096 and 4097 to 5000, the second holding 904.
    if (r >= batchFirst + batchCount) {
      batchFirst = r;
      batchCount = std::min(kBatch, decoder.RecordCount() - r + 1);
      extraValues.resize(static_cast<std::size_t>(extras * batchCount));
      extra.Evaluate(decoder, batchFirst, batchCount, extraValues);
    }
    for (int i = 0; i < extras; ++i) {
      // Values lie channel after channel, batchCount apart, so the stride shrinks with a short
      // last batch. In a batch of 904 from record 4097, channel 2 of record 4100 is at 2 * 904 + 3
      // = 1811.
      const double value = extraValues[static_cast<std::size_t>(i * batchCount + r - batchFirst)];
      if (std::isfinite(value)) AppendTwoDecimals(out, value, decimalSeparator);
      out += ';';
    }
    out += "\r\n";
    if (out.size() >= kPiece) {
      sink(out);
      out.clear();
    }
  }
  if (!out.empty()) sink(out);
}

// The rows of a large table written on several threads, a run of records
// each, and handed to `sink` in order by the calling thread alone. Extra
// channels stay on one thread: what computes them need not be safe to share.
void WriteRowsSideBySide(const BeaconDecoder& decoder, char decimalSeparator,
                         const std::function<void(std::string_view)>& sink, int workers,
                         int runRecords) {
  const int records = decoder.RecordCount();
  const int runs = (records + runRecords - 1) / runRecords;
  // Runs written but not yet handed on, at most two a worker.
  const int slots = 2 * workers;
  struct Slot {
    std::string text;
    int run = -1;  // the run it holds, once written
  };
  std::vector<Slot> ring(static_cast<std::size_t>(slots));
  std::mutex mutex;
  std::condition_variable changed;
  int nextRun = 0;    // the next run a worker takes
  int handedOn = 0;   // runs given to the sink
  bool stop = false;  // the sink or a worker threw: workers leave
  std::exception_ptr failure;
  const auto work = [&] {
    std::array<double, kChannelCount> values;
    std::string text;
    for (;;) {
      int run;
      {
        std::unique_lock lock(mutex);
        // A run may be taken only while its slot is free for it. With 4 workers there are 8 slots:
        // run 8 shares slot 0 with run 0 and waits until run 0 has been handed on. This also
        // bounds the text held when the sink is slow.
        changed.wait(lock, [&] { return stop || nextRun >= runs || nextRun < handedOn + slots; });
        if (stop || nextRun >= runs) return;
        run = nextRun++;
      }
      try {
        text.clear();
        const int first = run * runRecords + 1;
        const int last = std::min(records, first + runRecords - 1);
        for (int r = first; r <= last; ++r) {
          AppendRecordRow(text, decoder, r, values, decimalSeparator);
          text += "\r\n";
        }
      } catch (...) {
        // Out of memory: the caller hears of it, as from one thread.
        {
          // An exception leaving a thread's function would end the program, so it is stored here
          // and rethrown by the calling thread.
          const std::lock_guard lock(mutex);
          failure = std::current_exception();
          stop = true;
        }
        changed.notify_all();
        return;
      }
      {
        const std::lock_guard lock(mutex);
        Slot& slot = ring[static_cast<std::size_t>(run % slots)];
        // The swap hands the text over without copying and gives the worker the slot's old string,
        // whose memory it can reuse.
        std::swap(slot.text, text);
        slot.run = run;
      }
      // Workers and the calling thread wait on the same condition variable, so waking just one
      // could wake the wrong one.
      changed.notify_all();
    }
  };
  std::vector<std::jthread> threads;
  // The threads use this function's locals and must be joined before it ends. stop has to be set
  // first, or a worker waiting for a free slot would never return and the join would hang.
  const auto leave = [&] {
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    threads.clear();
  };
  try {
    for (int i = 0; i < workers; ++i) threads.emplace_back(work);
    for (std::string text; handedOn < runs;) {
      {
        std::unique_lock lock(mutex);
        Slot& slot = ring[static_cast<std::size_t>(handedOn % slots)];
        changed.wait(lock, [&] { return slot.run == handedOn || failure; });
        if (failure) std::rethrow_exception(failure);
        std::swap(slot.text, text);
        slot.run = -1;
        ++handedOn;
      }
      changed.notify_all();
      // Called outside the lock, so workers can store their runs while a slow sink writes.
      sink(text);
    }
  } catch (...) {
    leave();
    throw;
  }
  leave();
}

}  // namespace

void WriteCsvExport(const BeaconDecoder& decoder, const ChannelTexts& captions,
                    char decimalSeparator, const std::function<void(std::string_view)>& sink,
                    const ExtraChannels* extra) {
  std::string out;
  out.reserve(kPiece + 1024);
  AppendCsvHeader(out, captions);
  const int extras = extra != nullptr ? extra->Count() : 0;
  if (extras > 0) {
    out.resize(out.size() - 2);  // before the header's CR LF
    for (int i = 0; i < extras; ++i) {
      out += extra->Caption(i);
      out += ';';
    }
    out += "\r\n";
    WriteRowsWithExtras(decoder, decimalSeparator, sink, *extra, out);
    return;
  }
  // A run's text is about one piece.
  constexpr int kRunRecords = 256;
  const int runs = (decoder.RecordCount() + kRunRecords - 1) / kRunRecords;
  // hardware_concurrency may return 0, hence the floor of 1. Up to 256 records make a single run
  // at most and stay on this thread.
  const int workers =
      std::min({runs, 8, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))});
  if (workers >= 2) {
    sink(out);
    WriteRowsSideBySide(decoder, decimalSeparator, sink, workers, kRunRecords);
    return;
  }
  std::array<double, kChannelCount> values;
  for (int r = 1; r <= decoder.RecordCount(); ++r) {
    AppendRecordRow(out, decoder, r, values, decimalSeparator);
    out += "\r\n";
    if (out.size() >= kPiece) {
      sink(out);
      out.clear();
    }
  }
  if (!out.empty()) sink(out);
}

std::string CsvExportText(const BeaconDecoder& decoder, const ChannelTexts& captions,
                          char decimalSeparator, const ExtraChannels* extra) {
  std::string text;
  text.reserve(static_cast<std::size_t>(decoder.RecordCount() + 1) * 400);
  WriteCsvExport(
      decoder, captions, decimalSeparator, [&text](std::string_view piece) { text += piece; },
      extra);
  return text;
}

}  // namespace vormak
