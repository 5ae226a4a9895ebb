#pragma once
// The worker base: the send/wait/report primitives every family uses and the phases that every
// family runs the same way (probe, data phase, final sum, successful end). A family derives from
// it and writes its command dialogue in Execute(); the base knows nothing of families.
#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "codec/LineStore.h"
#include "update/FirmwarePlan.h"
#include "update/Outcome.h"
#include "update/SessionLink.h"

namespace ktr::update {

// The waits and probe rates of the families' command tables.
inline constexpr std::uint32_t kReplyTimeout = 5000; // the answer to a command
inline constexpr std::uint32_t kUleTimeout = 180000; // "*ULE": the boot loader may take minutes
inline constexpr std::array<int, 5> kProbeBitRates = {9600, 19200, 38400, 57600, 115200};

class TUpdateWorker {
public:
    TUpdateWorker(SessionLink &form, Clock &clock) : Form(form), clock_(clock) {}
    virtual ~TUpdateWorker() = default;
    TUpdateWorker(const TUpdateWorker &) = delete;
    TUpdateWorker &operator=(const TUpdateWorker &) = delete;

    // Runs Execute() once and records how it ended; never throws.
    void Run();
    // Asks the worker to stop: every wait fails at once, the guarded reports stay silent. Any
    // thread.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Set before the last box is shown, so that the box's window knows how the update ended.
    Outcome Result() const { return outcome_; }

protected:
    virtual void Execute() = 0;
    // The family's communication error text.
    virtual std::string_view CommErrorText() const = 0;

    // Primitives. Time-outs in milliseconds; a wait ends when more than timeout ms have passed,
    // and at once on termination or a lost link.
    bool SendLine(const std::string &text);
    bool SendAndWaitReply(const std::string &command, std::string &reply, std::uint32_t timeout);
    bool WaitReply(std::string &reply, std::uint32_t timeout);
    // Compares upper-cased (ASCII) and trimmed (bytes 0..32) reply and expected.
    bool SendAndExpect(const std::string &command, std::string_view expected,
                       std::uint32_t timeout);
    void ReportError(const std::string &text);
    void ReportInfo(const std::string &text);
    // Silent once termination has been requested.
    void ReportCommError();
    void ReportProgramError();
    void ReportWrongModel();

    // Endings: the report, the outcome and the close timer, as the last step of a run. Once the
    // link has lost data, every failure is the family's communication error.
    enum class Failure { Comm, Program, WrongModel };
    void Fail(Failure failure);
    void FailWithError(const std::string &text, Outcome outcome);
    // Ends with the close timer but no message (termination seen outside the data phase).
    void EndSilently();

    // Phases. Each returns true to go on; on false the run has ended (report and close timer
    // done where the phase owns them).
    // Reads FirmwareLines and ExpectedSum as the plan says; reports any file problem.
    bool LoadFirmware(const FirmwarePlan &plan);
    // The bit-rate probe: the first rate that draws a line stays set. No rate: ReportCommError.
    bool FindBootLoader(std::span<const int> probeBitRates);
    // "*MDL" answered by exactly ModelName (case-sensitive, nothing trimmed).
    bool CheckModel();
    // command/reply at the current rate, then the port to bitRate and a 1000 ms pause.
    bool ChangeSpeed(const std::string &command, std::string_view reply, int bitRate);
    // The port to bitRate; a refused rate is reported.
    bool SwitchBitRate(int bitRate);
    // SendAndExpect, failing the run with ReportProgramError.
    bool Require(const std::string &command, std::string_view expected, std::uint32_t timeout);
    // Lines 0..N-2 queued ahead of the line as DataQueue.h says, line N-1 answered by
    // "PROGRAM END".
    bool SendFirmwareLines();
    enum class SumResult { Match, NoLine, Mismatch };
    // Waits for the boot loader's sum line and compares its characters 11 to 14.
    SumResult CheckFinalSum();
    // CheckFinalSum with the usual endings: no line fails with ReportProgramError, another sum
    // with the checksum text (shown even after termination).
    bool RequireFinalSum();
    void SuccessfulEnd();
    void StartBlinking();
    // A fixed pause; termination cuts it short.
    void Pause(std::uint32_t ms);

    const std::string &ModelName() const { return Form.ModelName(); }

    SessionLink &Form;
    codec::LineStore FirmwareLines;
    std::string ExpectedSum;

private:
    bool WaitFrom(std::uint32_t start, std::string &reply, std::uint32_t timeout);
    // Until at most `level` bytes wait in the port; false on termination or a lost link.
    bool WaitTransmitRoom(long level);
    void GuardedReport(std::string_view text);
    void End(Outcome outcome);

    Clock &clock_;
    int portRate_ = 9600; // the rate the port was last set to (it opens at 9600)
    std::atomic<bool> terminated_{false};
    std::atomic<Outcome> outcome_{Outcome::Running};
};

// Characters 11 to 14 (counting from 1) of a reply: fewer, or none, when it is shorter.
std::string Chars11To14(std::string_view reply);

} // namespace ktr::update
