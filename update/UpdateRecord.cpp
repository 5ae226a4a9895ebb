/*
 * Keeps one text file per update in a records folder and finds, names and prunes those files.
 * Begin marks running records of programs that are gone as unfinished, removes the oldest records,
 * picks a name from the local start time, a sequence number and the model, opens the file and
 * writes the header. Sent, Received and RateChanged count the lines and pass them to a LineTrace
 * that writes into the same stream. Shown and Finish rename the file after its outcome, and Finish
 * also writes the footer. The public members serialize on mutex_, and after the first failed write
 * Fail closes the stream, so nothing more is written.
 */
#include "update/UpdateRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>
#include <system_error>

#include "base/PathText.h"
#include "base/Sha256.h"
#include "base/TempName.h"
#include "base/Text.h"

namespace ktr::update {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".txt";
constexpr std::size_t kTimeChars = 19;     // "2026-12-14_01-15-03"
constexpr std::size_t kMaxModelBytes = 64; // of the model in a name
constexpr std::string_view kRunning = "running";
constexpr std::string_view kUnfinished = "unfinished";

// "Key:" padded so that the values line up.
std::string Field(std::string_view key, std::string_view value) {
    std::string line = std::string(key) + ":";
    // The key and its colon are padded to 14 characters, with at least one space: "Port:" (5) gets
    // 9 spaces, so values start in column 15, and a key of 13 or more characters gets a single
    // space.
    line.resize(std::max<std::size_t>(line.size() + 1, 14), ' ');
    return line + std::string(value) + "\n";
}

std::string SystemError(const std::error_code &error) {
    return ValidUtf8(error.message());
}

// A model as part of a file name: nothing a system refuses in a name, no "_" (which parts the
// name), no more than kMaxModelBytes.
std::string NamePart(std::string_view model) {
    std::string part;
    for (char c : ValidUtf8(model)) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes, DEL, the characters systems refuse and "_" and space all become "-", so
        // "KLR 880/V" gives "KLR-880-V"; bytes of 0x80 and above from ValidUtf8 are kept.
        part += (u < 0x20 || u == 0x7F ||
                 std::string_view("<>:\"/\\|?*_ ").find(c) != std::string_view::npos)
                    ? '-'
                    : c;
    }
    part = FittingTempName(part, "", kMaxModelBytes);
    // "none" stands in for an empty model, so the name still has a model part between its two
    // underscores.
    return part.empty() ? "none" : part;
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "2026-12-14_01-15-03[-n]_MODEL_word.txt"
bool IsRecordName(std::string_view name) {
    // The shortest accepted name is 26 bytes (19 + 3 + ".txt"). Only the time and the character
    // after it are checked here.
    if (name.size() < kTimeChars + 3 + kExtension.size() || !name.ends_with(kExtension))
        return false;
    static constexpr std::string_view shape = "dddd-dd-dd_dd-dd-dd";
    // Each "d" position must hold an ASCII digit and each other position its exact character, so
    // "2026-12-14T01:15:03" fails at the "T".
    for (std::size_t i = 0; i < kTimeChars; ++i)
        if ((shape[i] == 'd') != (name[i] >= '0' && name[i] <= '9') ||
            (shape[i] != 'd' && shape[i] != name[i]))
            return false;
    // "_" follows the first record of a second and "-" follows a numbered one.
    return name[kTimeChars] == '_' || name[kTimeChars] == '-';
}

// Records of the same second are numbered from 2 on.
int SequenceOf(std::string_view name) {
    if (name[kTimeChars] != '-') return 1;
    const std::string_view rest = name.substr(kTimeChars + 1);
    const std::string_view digits = rest.substr(0, rest.find('_'));
    // "…03-3_MODEL_word.txt" gives 3. Non-digits, or six or more digits, count as 1, which keeps
    // stoi within range.
    return IsDigits(digits) && digits.size() < 6 ? std::stoi(std::string(digits)) : 1;
}

std::string_view WordOf(std::string_view name) {
    const std::string_view stem = name.substr(0, name.size() - kExtension.size());
    // The word is what follows the last "_" before ".txt", for example "comm-error". NamePart
    // turns "_" into "-" in the model, so a model cannot move that split.
    return stem.substr(stem.rfind('_') + 1);
}

struct Named {
    fs::path path;
    std::string name;
};

// Oldest first.
bool Older(const Named &a, const Named &b) {
    // The time prefixes are fixed width and zero padded, so string order is time order. Within one
    // second the unnumbered record counts as 1 and sorts before "-2".
    const int byTime = a.name.compare(0, kTimeChars, b.name, 0, kTimeChars);
    if (byTime != 0) return byTime < 0;
    return SequenceOf(a.name) < SequenceOf(b.name);
}

std::vector<Named> RecordFiles(const fs::path &folder) {
    std::vector<Named> found;
    std::error_code error;
    // The first error ends the scan, whether it comes from opening the folder or from reading an
    // entry's type, so a missing folder yields an empty list.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = PathString(it->path().filename());
        if (IsRecordName(name) && it->is_regular_file(error))
            found.push_back({it->path(), std::move(name)});
    }
    std::sort(found.begin(), found.end(), Older);
    return found;
}

fs::path WithWord(const fs::path &record, std::string_view word) {
    const std::string name = PathString(record.filename());
    const std::string stem = name.substr(0, name.size() - kExtension.size());
    // Only the part after the last "_" changes: "…_KLR880V_running.txt" with "completed" gives
    // "…_KLR880V_completed.txt".
    return record.parent_path() / ToPath(stem.substr(0, stem.rfind('_') + 1) + std::string(word) +
                                         std::string(kExtension));
}

// The oldest go, so that a new record makes kKeptRecords; records that are still being
// written stay.
void MakeRoom(const fs::path &folder) {
    auto records = RecordFiles(folder);
    std::size_t count = records.size();
    for (const auto &record : records) {
        // The loop goes oldest first until fewer than kKeptRecords remain: 22 records lose their 3
        // oldest, leaving 19 for the new record to make 20. A removal that fails does not lower
        // count, so the next record is tried.
        if (count < kKeptRecords) break;
        if (WordOf(record.name) == kRunning) continue;
        std::error_code error;
        if (fs::remove(record.path, error)) --count;
    }
}

std::string NowText() {
    return LocalTimeText(std::time(nullptr));
}

} // namespace

std::string_view OutcomeWord(Outcome outcome) {
    switch (outcome) {
    case Outcome::Running:
        return kRunning;
    case Outcome::Completed:
        return "completed";
    case Outcome::FileProblem:
        return "file-problem";
    case Outcome::CommError:
        return "comm-error";
    case Outcome::WrongModel:
        return "wrong-model";
    case Outcome::ProgramError:
        return "program-error";
    case Outcome::Checksum:
        return "checksum-error";
    case Outcome::PortProblem:
        return "port-problem";
    case Outcome::Cancelled:
        return "cancelled";
    case Outcome::Failed:
        // Failed, and any value not listed, gives "failed".
        break;
    }
    return "failed";
}

UpdateRecord::UpdateRecord(fs::path folder, Clock &clock)
    : folder_(std::move(folder)), clock_(clock) {}

UpdateRecord::~UpdateRecord() {
    // The default RecordEnd finishes as Failed. Finish does nothing when Begin made no file or
    // Finish has already run.
    Finish({});
}

bool UpdateRecord::Begin(const RecordHeader &header) {
    std::lock_guard lock(mutex_);
    if (folder_.empty()) {
        Fail("no folder for update records is known (HOME is not set)");
        return false;
    }
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
        Fail("cannot create the folder " + ShownPath(folder_) + ": " + SystemError(error));
        return false;
    }
    // Marking comes first, so records left running by a program that is gone no longer carry the
    // word MakeRoom spares, and they can be removed.
    MarkUnfinished(folder_);
    MakeRoom(folder_);

    const std::string started = NowText();
    // The first 19 characters of a text such as "2026-12-14T01:15:03" become
    // "2026-12-14_01-15-03".
    std::string time = started.substr(0, kTimeChars);
    std::replace(time.begin(), time.end(), 'T', '_');
    std::replace(time.begin(), time.end(), ':', '-');
    // sequence is the highest number already used in this second: none gives no suffix, an
    // unnumbered record gives "-2", and "-2" gives "-3".
    int sequence = 0;
    for (const auto &record : RecordFiles(folder_))
        if (record.name.compare(0, kTimeChars, time) == 0)
            sequence = std::max(sequence, SequenceOf(record.name));
    stem_ = time + (sequence > 0 ? "-" + std::to_string(sequence + 1) : "") + "_" +
            NamePart(header.model);
    path_ = folder_ / ToPath(stem_ + "_" + std::string(kRunning) + std::string(kExtension));
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (!out_.is_open()) {
        // errno is read at once, before later calls can change it.
        const int why = errno;
        Fail("cannot create " + ShownPath(path_) + ": " +
             SystemError(std::error_code(why, std::generic_category())));
        path_.clear();
        return false;
    }
    // The lock is held until Finish resets it.
    lock_ = std::make_unique<RecordLock>(path_);

    // The file_size error lands in error, which create_directories left clear, and is reported in
    // the Size field.
    const auto size = fs::file_size(header.firmware, error);
    const auto sha = FileSha256(header.firmware);
    // A rate is shown only for family 880 with a positive chosen rate.
    const bool rateChosen = header.family == Family::F880 && header.chosenRate > 0;
    std::string text = "KTR_LDR update record\n";
    text += Field("Program", header.program);
    text += Field("System", SystemDescription());
    text += Field("Started", started);
    text += Field("Started by", header.startedBy);
    text += Field("Port", ValidUtf8(header.port));
    text += Field("Device", header.device.empty() ? "(not known)" : ValidUtf8(header.device));
    text += Field("Adapter", header.adapter.empty() ? "(not known)" : ValidUtf8(header.adapter));
    text += Field("Rate chosen", rateChosen ? std::to_string(header.chosenRate) + " bit/s"
                                            : std::string("none (the family sets its rates)"));
    std::error_code absoluteError;
    text += Field("Firmware", ShownPath(fs::absolute(header.firmware, absoluteError)));
    text += Field("Size", error ? "(cannot be read: " + SystemError(error) + ")"
                                : std::to_string(size) + " bytes");
    text += Field("SHA-256", sha ? *sha : std::string("(cannot be read)"));
    text += Field("Model", header.model.empty() ? "(none)" : ValidUtf8(header.model));
    text += Field("Family", FamilyName(header.family));
    text += "\nLines: milliseconds since the start, the port's bit rate, then > sent, "
            "< received, = the rate changed\n";
    Write(text);
    // Duration counts from the end of the header. The trace is created only after the header, so
    // every traced line follows it.
    start_ = clock_.now_ms();
    trace_ = std::make_unique<LineTrace>(out_, clock_);
    // False when writing the header failed and Fail closed the stream.
    return problem_.empty();
}

void UpdateRecord::Write(std::string_view text) {
    if (!problem_.empty() || !out_.is_open()) return;
    // errno is cleared so that CheckStream reports this write's cause, or EIO when the stream
    // failed without one.
    errno = 0;
    out_ << text;
    out_.flush();
    CheckStream();
}

// Called right after a write, while errno still tells why it failed.
void UpdateRecord::CheckStream() {
    if (!out_) Fail("cannot write " + ShownPath(path_) + ": " + std::strerror(errno ? errno : EIO));
}

void UpdateRecord::Fail(const std::string &what) {
    // Only the first problem is kept.
    if (problem_.empty()) problem_ = what;
    if (out_.is_open()) out_.close();
}

void UpdateRecord::Sent(std::string_view line, int bitRate) {
    std::lock_guard lock(mutex_);
    ++linesSent_;
    // Bytes include the line's carriage return, so a 10-character line counts 11, and they are
    // counted even when nothing is written.
    bytesSent_ += static_cast<long>(line.size()) + 1; // its carriage return
    if (!trace_ || !out_.is_open()) return;
    errno = 0;
    trace_->Sent(line, bitRate);
    CheckStream();
}

void UpdateRecord::Received(std::string_view line, int bitRate) {
    std::lock_guard lock(mutex_);
    if (!trace_ || !out_.is_open()) return;
    errno = 0;
    trace_->Received(line, bitRate);
    CheckStream();
}

void UpdateRecord::RateChanged(int bitRate) {
    std::lock_guard lock(mutex_);
    // rates_ keeps each rate once, in the order of first use, for the footer's "Rates used".
    if (std::find(rates_.begin(), rates_.end(), bitRate) == rates_.end()) rates_.push_back(bitRate);
    if (!trace_ || !out_.is_open()) return;
    errno = 0;
    trace_->RateChanged(bitRate);
    CheckStream();
}

void UpdateRecord::Shown(std::string_view title, std::string_view text, Outcome outcome) {
    std::lock_guard lock(mutex_);
    shownTitle_ = title;
    shownText_ = text;
    // Once the outcome is known, the name changes before Finish. Finish renames again with its own
    // outcome, and the same word does nothing.
    if (outcome != Outcome::Running && !finished_) Rename(outcome);
}

// The stream is closed around the rename: Windows renames no file that is open.
void UpdateRecord::Rename(Outcome outcome) {
    // After a problem, or without a file, the name stays as it is.
    if (path_.empty() || !problem_.empty()) return;
    const fs::path renamed = WithWord(path_, OutcomeWord(outcome));
    if (renamed == path_) return;
    out_.close();
    std::error_code error;
    fs::rename(path_, renamed, error);
    if (!error) path_ = renamed;
    // The file is reopened for appending under whichever name it now has: the new one on success,
    // the old one if the rename failed.
    out_.open(path_, std::ios::binary | std::ios::app);
    if (error) {
        Fail("cannot rename " + ShownPath(path_) + ": " + SystemError(error));
    } else if (!out_.is_open()) {
        Fail("cannot write " + ShownPath(path_) + ": " + std::strerror(errno ? errno : EIO));
    }
}

void UpdateRecord::Finish(const RecordEnd &end) {
    std::lock_guard lock(mutex_);
    if (finished_ || path_.empty()) return;
    // finished_ is set first, so a second call, including the destructor's, returns at once.
    finished_ = true;
    std::string text = "\n" + Field("Outcome", OutcomeName(end.outcome));
    // A text given in end.shown is written with no title, so "Cancelled." gives "Shown:" followed
    // by "    Cancelled.". Otherwise the last box's title and text are used.
    const std::string &shown = end.shown.empty() ? shownText_ : end.shown;
    const std::string title = end.shown.empty() ? shownTitle_ : std::string();
    text += title.empty() ? std::string("Shown:\n") : Field("Shown", title);
    std::string lines = shown;
    // CR becomes LF so that old Mac and Windows line ends split too. A CRLF pair becomes an empty
    // indented line.
    std::replace(lines.begin(), lines.end(), '\r', '\n');
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        text += "    " + ValidUtf8(line) + "\n";
    if (end.exitCode) text += Field("Exit code", std::to_string(*end.exitCode));
    text += Field("Sent",
                  std::to_string(linesSent_) + " lines, " + std::to_string(bytesSent_) + " bytes");
    std::string rates;
    for (int rate : rates_)
        rates += (rates.empty() ? "" : ", ") + std::to_string(rate);
    text += Field("Rates used", rates.empty() ? "none" : rates + " bit/s");
    char duration[32];
    // Milliseconds to seconds: 83250 ms prints "83.250 s".
    std::snprintf(duration, sizeof duration, "%.3f s", (clock_.now_ms() - start_) / 1000.0);
    text += Field("Duration", duration);
    text += Field("Ended", NowText());
    Write(text);
    // The rename follows the footer, so the final name only appears once the file is complete.
    // Then the stream closes and the lock is released.
    Rename(end.outcome);
    out_.close();
    lock_.reset();
}

fs::path UpdateRecord::Path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::string UpdateRecord::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

int MarkUnfinished(const fs::path &folder) {
    int marked = 0;
    for (const auto &record : RecordFiles(folder)) {
        // Records that are not running, and those still in use, are skipped.
        if (WordOf(record.name) != kRunning || RecordInUse(record.path)) continue;
        const fs::path renamed = WithWord(record.path, kUnfinished);
        std::error_code error;
        fs::rename(record.path, renamed, error);
        if (error) continue; // still open in a live program (Windows), or gone meanwhile
        // The footer is added only after a successful rename. Marked records are counted for the
        // return value.
        std::ofstream out(renamed, std::ios::binary | std::ios::app);
        out << "\n"
            << Field("Outcome", "unfinished: the program ended before the update did")
            << Field("Found", NowText());
        ++marked;
    }
    return marked;
}

std::vector<RecordSummary> ListRecords(const fs::path &folder) {
    std::vector<RecordSummary> list;
    auto records = RecordFiles(folder);
    // The list is reversed so that the newest record comes first.
    std::reverse(records.begin(), records.end());
    for (const auto &record : records) {
        RecordSummary summary{record.path, {}, {}, {}, std::string(WordOf(record.name))};
        std::ifstream in(record.path, std::ios::binary);
        // Only the header is read, up to the "Lines:" line. The key is the text before the first
        // colon and the value is trimmed of Field's padding, and "Started by" does not match
        // "Started".
        for (std::string line; std::getline(in, line) && !line.starts_with("Lines:");) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string key = line.substr(0, colon);
            const std::string value = std::string(Trim(line.substr(colon + 1)));
            if (key == "Started") summary.started = value;
            if (key == "Model") summary.model = value;
            if (key == "Port") summary.port = value;
        }
        list.push_back(std::move(summary));
    }
    return list;
}

} // namespace ktr::update
