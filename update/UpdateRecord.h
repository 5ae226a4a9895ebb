#pragma once
// The record of one update, kept for support: a UTF-8 text file in the records folder
// (RecordsFolder), named by its start time, model and outcome:
//
//   2026-12-14_01-15-03_KLR880V_running.txt      while the update runs
//   2026-12-14_01-15-03_KLR880V_comm-error.txt   once its outcome is known
//
// It holds a header (program, system, start, how it was started, port, rates, the firmware
// file's path, size and SHA-256, model and family), then every line sent and received in the
// trace's form (LineTrace), each written out as it happens, and a footer (the outcome and what
// the user was shown, the exit code where there is one, lines and bytes sent, the duration).
// A record that a crash left named as running is renamed unfinished by the next update or
// listing. The last kKeptRecords are kept. Writing a record never fails an update: Problem()
// says what went wrong, and from then on nothing more is written.
//
// Threads: Begin and Finish on one thread; the lines and Shown from any thread in between.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "update/LineTrace.h"
#include "update/Outcome.h"
#include "update/RecordSystem.h"
#include "update/Routing.h"

namespace ktr::update {

inline constexpr std::size_t kKeptRecords = 20;

// What the front end knows of the update when it starts.
struct RecordHeader {
    std::string program;   // "ktr_ldr_cli 1.5.2.0"
    std::string startedBy; // "guided", "manual", "CLI"
    std::string port;      // "COM5", or the device path given
    std::string device;    // the device behind it, as the port list shows it (may be empty)
    std::string adapter;   // the adapter's description, as the port list shows it (may be empty)
    int chosenRate = 0;    // the transfer rate chosen for family 880 (0: none)
    std::filesystem::path firmware;
    std::string model;
    Family family = Family::F880;
};

// How an update ended, for the footer.
struct RecordEnd {
    Outcome outcome = Outcome::Failed;
    // What the user saw last, when no box said it (the CLI's "Cancelled.", a port that did not
    // open); empty: the last box.
    std::string shown;
    std::optional<int> exitCode; // the CLI's
};

// The word for an outcome in a record's name: "completed", "comm-error" ...
std::string_view OutcomeWord(Outcome outcome);

class UpdateRecord final : public LineSink {
public:
    // folder: where records are kept (RecordsFolder(), or a test's folder).
    UpdateRecord(std::filesystem::path folder, Clock &clock = SystemClock());
    ~UpdateRecord() override; // finishes as Failed if Finish was not called
    UpdateRecord(const UpdateRecord &) = delete;
    UpdateRecord &operator=(const UpdateRecord &) = delete;

    // Marks records left running as unfinished, makes room (the oldest go), creates the record
    // and writes its header. False, with Problem() set, when it cannot be written.
    bool Begin(const RecordHeader &header);

    // LineSink: the lines of the update, counted and written at once.
    void Sent(std::string_view line, int bitRate) override;
    void Received(std::string_view line, int bitRate) override;
    void RateChanged(int bitRate) override;

    // A box the user was shown. Once the outcome is known (not Running) the record takes its
    // final name, so that the box's window can already name it.
    void Shown(std::string_view title, std::string_view text, Outcome outcome);

    // Writes the footer and gives the record its final name. Only the first call counts.
    void Finish(const RecordEnd &end);

    // The record's file as it is named now (empty when none could be created).
    std::filesystem::path Path() const;
    // What kept the record from being written, once it happened (empty: nothing).
    std::string Problem() const;

private:
    void Write(std::string_view text);
    void CheckStream();
    void Fail(const std::string &what);
    void Rename(Outcome outcome);

    const std::filesystem::path folder_;
    Clock &clock_;
    mutable std::mutex mutex_;
    std::ofstream out_;
    std::unique_ptr<LineTrace> trace_;
    std::unique_ptr<RecordLock> lock_;
    std::filesystem::path path_;
    std::string stem_; // start time and model: "2026-12-14_01-15-03_KLR880V"
    std::string problem_;
    std::uint32_t start_ = 0;
    long linesSent_ = 0, bytesSent_ = 0;
    std::vector<int> rates_;
    std::string shownTitle_, shownText_;
    bool finished_ = false;
};

// A record as the list shows it.
struct RecordSummary {
    std::filesystem::path path;
    std::string started, model, port, outcome;
};

// Records left running by a program that is gone become unfinished: renamed, with a footer
// that says so. Returns how many.
int MarkUnfinished(const std::filesystem::path &folder);

// The records in the folder, newest first.
std::vector<RecordSummary> ListRecords(const std::filesystem::path &folder);

} // namespace ktr::update
