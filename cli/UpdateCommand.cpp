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
#include "base/StopSignals.h"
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
    int baud = update::ProposedTransferRate880(false);
    bool yes = false;
    std::string trace;
    bool noRecord = false;
};

// "Cancelled." for Ctrl-C as ever, "Cancelled by SIGTERM." for the others.
std::string CancelledText(int signal) {
    if (signal == 0 || signal == SIGINT) return "Cancelled.";
    return std::string("Cancelled by ") + StopSignalName(signal) + ".";
}

// Ctrl-C keeps its 130; the other signals are told apart the same way (128 + the number).
int CancelledExitCode(int signal) {
    return signal ? 128 + signal : kCancelled;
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
// Ctrl-C, SIGTERM and SIGHUP (on Windows also Ctrl-Break, a closed console, log-off and
// shut-down) cancel: `stops` notes them, and a read from the terminal is interrupted.
bool Confirm(const update::FirmwareInput &input, const UpdateOptions &options,
             const StopSignals &stops) {
    std::cout << update::InstructionText(input.route.instruction) << update::WarningText()
              << "\n\nModel " << (input.modelName.empty() ? "(none)" : input.modelName)
              << ", family " << update::FamilyName(input.route.family) << ", port " << options.port;
    if (input.route.family == update::Family::F880)
        std::cout << ", transfer rate " << options.baud << " bit/s";
    std::cout << "\n" << std::flush;
    if (options.yes) return true;
    std::cout << "Press Enter to start the update (Ctrl-C to quit).\n" << std::flush;
    std::string answer;
    if (std::getline(std::cin, answer) && !stops.Caught()) return true;
    if (!stops.Caught())
        std::cout << "No answer: nothing was sent (--yes starts without waiting).\n";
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
             const StopSignals &stops, update::RecordEnd &end) {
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
    // A signal only sets a flag, so the loop looks at it between tasks; every 50 ms is soon
    // enough for a person and keeps an idle wait cheap.
    while (!view.Ended() && !stops.Caught())
        loop.runUntil([&] { return view.Ended() || stops.Caught(); }, 1000, 50);
    view.FinishProgress();
    if (!view.Ended()) {
        const bool left = session.Cancel();
        const std::string text =
            CancelledText(stops.Caught()) + (left ? "" : " (the transfer did not stop in time)");
        std::cout << text << "\n";
        end = {update::Outcome::Cancelled, text, {}};
        return CancelledExitCode(stops.Caught());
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

    const StopSignals stops(StopSignals::Calls::Interrupted);
    if (!Confirm(*input, options, stops)) {
        if (stops.Caught()) std::cout << CancelledText(stops.Caught()) << " Nothing was sent.\n";
        return CancelledExitCode(stops.Caught());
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
    int rc = Transfer(*input, *port, options, trace ? &*trace : nullptr, record.get(), stops, end);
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
