// ktr_ldr_cli update FILE --port PORT: transfers a firmware file to the scanner's boot loader
// through the family's worker, as the update dialog does, and ends with that dialog's message.
#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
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

#include "cli/Commands.h"
#include "cli/ConsoleView.h"
#include "cli/ExitCodes.h"
#include "cli/FirmwareFileErrors.h"
#include "comm/port/PortNames.h"
#include "update/LineTrace.h"
#include "update/UpdateSession.h"

namespace ktr::cli {
namespace {

struct UpdateOptions {
    std::string file;
    std::string port;
    int baud = 115200;
    bool yes = false;
    std::string trace;
};

std::atomic<bool> interrupted{false};
#ifdef _WIN32
// Runs on a thread of its own that the console starts. Ctrl-C and Ctrl-Break both cancel; the C
// library's SIGINT would let Ctrl-Break end the process with the port still open, and would
// fall back to the default action after the first Ctrl-C.
BOOL WINAPI OnConsoleControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    interrupted = true;
    return TRUE;
}
#else
extern "C" void OnInterrupt(int) {
    interrupted = true;
}
#endif

// Ctrl-C (on Windows also Ctrl-Break) becomes "Cancel" while this lives: the handler only sets a
// flag, and a read from the terminal is interrupted rather than restarted.
class InterruptGuard {
public:
    InterruptGuard() {
        interrupted = false;
#ifdef _WIN32
        ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
#endif
    }
    ~InterruptGuard() {
#ifdef _WIN32
        ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
#else
        sigaction(SIGINT, &previous_, nullptr);
#endif
    }
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

#ifndef _WIN32
private:
    struct sigaction previous_ {};
#endif
};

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

// Runs the session on this thread's event loop until the worker ends or Ctrl-C cancels it.
int Transfer(const update::FirmwareInput &input, update::TransferProgress progress,
             const comm::PortArgument &port, const UpdateOptions &options,
             update::LineTrace *trace) {
    comm::EventLoop loop;
    ConsoleView view(std::cout, std::cerr, StderrIsTerminal(), std::move(progress));
    update::UpdateSession session(input.route.family, loop, view);
    session.SetEndListener(&view);
    session.SetTrace(trace);
    const int baud = options.baud;
    try {
        session.StartUpdate({input.path.string(), input.modelName, port.portNo, port.device,
                             [baud] { return baud; }});
    } catch (const comm::ECommError &e) {
        std::cout << "Error:\n" << e.what() << "\n";
        if (!e.Hint().empty()) std::cout << e.Hint() << "\n";
        std::cout << "(port " << options.port << ")\n";
        return kPortOpen;
    }
    // Ctrl-C only sets a flag, so the loop looks at it between tasks; every 50 ms is soon enough
    // for a person and keeps an idle wait cheap.
    while (!view.Ended() && !interrupted)
        loop.runUntil([&] { return view.Ended() || interrupted; }, 1000, 50);
    view.FinishProgress();
    if (!view.Ended()) {
        const bool left = session.Cancel();
        std::cout << "Cancelled." << (left ? "" : " (the transfer did not stop in time)") << "\n";
        return kCancelled;
    }
    return ExitCodeFor(*view.Ended());
}

int RunUpdate(const UpdateOptions &options) {
    const auto port = comm::ParsePortArgument(options.port);
    if (!port) {
        std::cerr << "ktr_ldr_cli: --port " << options.port << ": give COMn or a device path\n";
        return kUsage;
    }
    // Checked and measured here, line by line; the worker reads the file again for itself, so
    // that its lines are held only once.
    update::TransferProgress progress;
    const auto loaded =
        update::ScanFirmwareInput(options.file, [&](std::string_view, std::string_view sent) {
            progress.AddLine(sent.size() + 1);
        });
    if (!Loaded(loaded)) return kFileProblem;
    const update::FirmwareInput *input = &loaded.input;

    InterruptGuard interrupts;
    if (!Confirm(*input, options)) return kCancelled;

    std::ofstream traceFile;
    std::optional<update::LineTrace> trace;
    if (!options.trace.empty()) {
        traceFile.open(options.trace, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            std::cerr << "ktr_ldr_cli: cannot write the trace file " << options.trace << "\n";
            return kOutputFailed;
        }
        trace.emplace(traceFile, SystemClock());
    }
    return Transfer(*input, std::move(progress), *port, options, trace ? &*trace : nullptr);
}

} // namespace

void AddUpdateCommand(CLI::App &app, int &exitCode) {
    auto *cmd =
        app.add_subcommand("update", "Transfer a firmware file to the scanner's boot loader");
    auto options = std::make_shared<UpdateOptions>();
    cmd->add_option("FILE", options->file, "firmware file (.scn or .mot)")->required();
    cmd->add_option("--port", options->port, "COMn or a serial device path")->required();
    cmd->add_option("--baud", options->baud, "transfer rate of family 880 (bit/s)")
        ->check(CLI::IsMember({38400, 57600, 115200}))
        ->capture_default_str();
    cmd->add_flag("--yes,-y", options->yes, "start without waiting for Enter");
    cmd->add_option("--trace", options->trace,
                    "write every line sent and received, with time and line rate, to this file");
    cmd->callback([options, &exitCode] { exitCode = RunUpdate(*options); });
}

} // namespace ktr::cli
