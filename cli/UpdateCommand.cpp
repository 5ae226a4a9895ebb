// ktr_ldr_cli update FILE --port PORT: transfers a firmware file to the scanner's boot loader
// through the family's worker, as the update dialog does, and ends with that dialog's message.
#include <atomic>
#include <csignal>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "app/Version.h"
#include "base/OutputFile.h"
#include "base/PathText.h"
#include "cli/Commands.h"
#include "cli/ConsoleView.h"
#include "cli/ExitCodes.h"
#include "cli/FirmwareFileErrors.h"
#include "comm/port/PortDescription.h"
#include "comm/port/PortNames.h"
#include "update/LineTrace.h"
#include "update/Messages.h"
#include "update/Unit880_2.h"
#include "update/UpdateRecord.h"
#include "update/UpdateSession.h"

namespace ktr::cli {
namespace {

using ktr::CheckOutput;
using ktr::OutputFile;
using ktr::OutputRules;
using ktr::OutputTarget;

struct UpdateOptions {
    std::string file;
    std::string port;
    int baud = 115200;
    bool yes = false;
    std::string trace;
    bool noRecord = false;
};

// The signal that cancels the update (0: none yet). Its exit code is 128 + its number.
std::atomic<int> interrupted{0};
#ifdef _WIN32
constexpr int kSigInt = 2, kSigHup = 1, kSigTerm = 15;
HANDLE cancelDone = nullptr; // set once the update has ended and the port is closed

// Runs on a thread of its own that the console starts. Ctrl-C and Ctrl-Break both cancel; the C
// library's SIGINT would let Ctrl-Break end the process with the port still open, and would
// fall back to the default action after the first Ctrl-C. A closed console, a log-off and a
// shut-down end the process as soon as this returns: it waits until the update has stopped.
BOOL WINAPI OnConsoleControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        interrupted = kSigInt;
        return TRUE;
    case CTRL_CLOSE_EVENT:
        interrupted = kSigHup;
        break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        interrupted = kSigTerm;
        break;
    default:
        return FALSE;
    }
    ::WaitForSingleObject(cancelDone, 4000); // the system allows about 5 s
    return TRUE;
}
#else
extern "C" void OnInterrupt(int signal) {
    interrupted = signal;
}
constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

// Ctrl-C, SIGTERM and SIGHUP (on Windows also Ctrl-Break, a closed console, log-off and
// shut-down) become "Cancel" while this lives: the handler only sets a flag, and a read from the
// terminal is interrupted rather than restarted.
class InterruptGuard {
public:
    InterruptGuard() {
        interrupted = 0;
#ifdef _WIN32
        cancelDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kCancelSignals); ++i)
            sigaction(kCancelSignals[i], &action, &previous_[i]);
#endif
    }
    ~InterruptGuard() {
#ifdef _WIN32
        ::SetEvent(cancelDone);
        ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
#else
        for (std::size_t i = 0; i < std::size(kCancelSignals); ++i)
            sigaction(kCancelSignals[i], &previous_[i], nullptr);
#endif
    }
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

#ifndef _WIN32
private:
    struct sigaction previous_[std::size(kCancelSignals)]{};
#endif
};

// "Cancelled." for Ctrl-C as ever, "Cancelled by SIGTERM." for the others.
std::string CancelledText() {
    switch (interrupted) {
    case 1:
        return "Cancelled by SIGHUP.";
    case 15:
        return "Cancelled by SIGTERM.";
    default:
        return "Cancelled.";
    }
}

// Ctrl-C keeps its 130; the other signals are told apart the same way (128 + the number).
int CancelledExitCode() {
    return interrupted ? 128 + interrupted : kCancelled;
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(2) != 0;
#else
    return ::isatty(2) != 0;
#endif
}

int ExitCodeFor(update::Outcome outcome) {
    using update::Outcome;
    switch (outcome) {
    case Outcome::Completed:
        return kOk;
    case Outcome::FileProblem:
        return kFileProblem;
    case Outcome::CommError:
        return kCommError;
    case Outcome::WrongModel:
        return kWrongModel;
    case Outcome::ProgramError:
        return kProgramError;
    case Outcome::Checksum:
        return kChecksum;
    case Outcome::PortProblem:
        return kPortOpen;
    case Outcome::Cancelled:
        return kCancelled;
    case Outcome::Running:
    case Outcome::Failed:
        return kFailure;
    }
    return kFailure;
}

// The model's instructions, then Enter to go on. False when the user did not confirm.
bool Confirm(const update::FirmwareInput &input, const UpdateOptions &options) {
    std::cout << update::InstructionText(input.route.instruction) << update::WarningText()
              << "\n\nModel " << (input.modelName.empty() ? "(none)" : input.modelName)
              << ", family " << update::FamilyName(input.route.family) << ", port " << options.port;
    if (input.route.family == update::Family::F880)
        std::cout << ", transfer rate " << options.baud << " bit/s";
    std::cout << "\n" << std::flush;
    if (options.yes) return true;
    std::cout << "Press Enter to start the update (Ctrl-C to quit).\n" << std::flush;
    std::string answer;
    if (std::getline(std::cin, answer) && !interrupted) return true;
    if (!interrupted) std::cout << "No answer: nothing was sent (--yes starts without waiting).\n";
    return false;
}

// The update's record, begun with what is known at the start; null with --no-record. A record
// that cannot be written is said once, and the update goes on without it.
std::unique_ptr<update::UpdateRecord> BeginRecord(const update::FirmwareInput &input,
                                                  const comm::PortArgument &port,
                                                  const UpdateOptions &options) {
    if (options.noRecord) return nullptr;
    update::RecordHeader header;
    header.program = std::string("ktr_ldr_cli ") + KTR_VERSION_TEXT;
    header.startedBy = "CLI";
    header.port = options.port;
    header.device = port.device.empty() ? comm::PortDisplayName(port.portNo) : port.device;
    header.adapter = comm::DescribeDevice(header.device);
    header.chosenRate = options.baud;
    header.firmware = input.path;
    header.model = input.modelName;
    header.family = input.route.family;
    auto record = std::make_unique<update::UpdateRecord>(update::RecordsFolder());
    if (!record->Begin(header))
        std::cerr << "ktr_ldr_cli: " << update::msg::RecordNotKept(record->Problem()) << "\n";
    return record;
}

// Runs the session on this thread's event loop until the worker ends or Ctrl-C cancels it.
// `end` tells the record how it ended and what was shown where no box said it.
int Transfer(const update::FirmwareInput &input, const comm::PortArgument &port,
             const UpdateOptions &options, update::LineTrace *trace, update::UpdateRecord *record,
             update::RecordEnd &end) {
    comm::EventLoop loop;
    const ConsoleLine console;
    ConsoleView view(std::cout, std::cerr, StderrIsTerminal(), console.Clear());
    update::UpdateSession session(input.route.family, loop, view);
    session.SetEndListener(&view);
    session.SetTrace(trace);
    session.SetRecord(record);
    const int baud = options.baud;
    try {
        session.StartUpdate(
            {input.path, input.modelName, port.portNo, port.device, [baud] { return baud; }});
    } catch (const comm::ECommError &e) {
        std::string text = "Error:\n" + std::string(e.what()) + "\n";
        if (!e.Hint().empty()) text += e.Hint() + "\n";
        text += "(port " + options.port + ")\n";
        std::cout << text;
        end = {update::Outcome::PortProblem, text, {}};
        return kPortOpen;
    }
    // Ctrl-C only sets a flag, so the loop looks at it between tasks; every 50 ms is soon enough
    // for a person and keeps an idle wait cheap.
    while (!view.Ended() && !interrupted)
        loop.runUntil([&] { return view.Ended() || interrupted; }, 1000, 50);
    view.FinishProgress();
    if (!view.Ended()) {
        const bool left = session.Cancel();
        const std::string text =
            CancelledText() + (left ? "" : " (the transfer did not stop in time)");
        std::cout << text << "\n";
        end = {update::Outcome::Cancelled, text, {}};
        return CancelledExitCode();
    }
    end.outcome = *view.Ended();
    return ExitCodeFor(*view.Ended());
}

// LOG is replaced as a whole when the update ends; it is never the firmware file, a link to it,
// a device, a folder or a link to nothing. Empty optional: refused (and said); a target with an
// empty file: no trace.
std::optional<OutputTarget> CheckTrace(const UpdateOptions &options) {
    if (options.trace.empty()) return OutputTarget{};
    OutputRules rules;
    rules.replace = true;
    rules.input = ToPath(options.file);
    rules.inputName = "the firmware file";
    auto target = CheckOutput(ToPath(options.trace), rules);
    if (target.ok()) return target;
    std::cerr << "ktr_ldr_cli: --trace " << target.message << "\n";
    return std::nullopt;
}

int RunUpdate(const UpdateOptions &options) {
    const auto traceTarget = CheckTrace(options);
    if (!traceTarget) return kUsage;
    const auto port = comm::ParsePortArgument(options.port);
    if (!port) {
        std::cerr << "ktr_ldr_cli: --port " << options.port << ": give COMn or a device path\n";
        return kUsage;
    }
    // Checked here, line by line, before anything is sent; the worker reads the file again for
    // itself, so that its lines are held only once, and hands the view their byte counts.
    const auto loaded =
        update::ScanFirmwareInput(ToPath(options.file), [](std::string_view, std::string_view) {});
    if (!Loaded(loaded)) return kFileProblem;
    const update::FirmwareInput *input = &loaded.input;

    InterruptGuard interrupts;
    if (!Confirm(*input, options)) {
        if (interrupted) std::cout << CancelledText() << " Nothing was sent.\n";
        return CancelledExitCode();
    }
    std::optional<OutputFile> traceFile;
    if (!traceTarget->file.empty()) {
        traceFile.emplace(traceTarget->file);
        if (!traceFile->IsOpen()) {
            std::cerr << "ktr_ldr_cli: cannot write the trace file " << ValidUtf8(options.trace)
                      << ": " << traceFile->Error() << "\n";
            return kOutputFailed;
        }
    }
    const auto record = BeginRecord(*input, *port, options);
    const bool recordSaid = record && !record->Problem().empty();
    std::optional<update::LineTrace> trace;
    if (traceFile) trace.emplace(traceFile->Stream(), SystemClock());
    update::RecordEnd end;
    int rc = Transfer(*input, *port, options, trace ? &*trace : nullptr, record.get(), end);
    // The update's own result counts first; a lost trace is said and fails an update that
    // went well.
    if (traceFile && !traceFile->Commit()) {
        std::cerr << "ktr_ldr_cli: cannot write the trace file " << ValidUtf8(options.trace) << ": "
                  << traceFile->Error() << "\n";
        if (rc == kOk) rc = kOutputFailed;
    }
    if (!record) return rc;
    end.exitCode = rc;
    record->Finish(end);
    // A record is never why an update fails; one lost on the way is said once.
    if (!recordSaid && !record->Problem().empty())
        std::cerr << "ktr_ldr_cli: " << update::msg::RecordNotKept(record->Problem()) << "\n";
    return rc;
}

} // namespace

void AddUpdateCommand(CLI::App &app, int &exitCode) {
    auto *cmd =
        app.add_subcommand("update", "Transfer a firmware file to the scanner's boot loader");
    auto options = std::make_shared<UpdateOptions>();
    cmd->add_option("FILE", options->file, "firmware file (.scn or .mot)")->required();
    cmd->add_option("--port", options->port, "COMn or a serial device path")->required();
    cmd->add_option("--baud", options->baud, "transfer rate of family 880 (bit/s)")
        ->check(CLI::IsMember(
            std::vector<int>(update::TransferRates880().begin(), update::TransferRates880().end())))
        ->capture_default_str();
    cmd->add_flag("--yes,-y", options->yes, "start without waiting for Enter");
    cmd->add_option("--trace", options->trace,
                    "write every line sent and received, with time and line rate, to this file");
    cmd->add_flag("--no-record", options->noRecord,
                  "keep no record of this update (see the records command)");
    cmd->callback([options, &exitCode] { exitCode = RunUpdate(*options); });
}

} // namespace ktr::cli
