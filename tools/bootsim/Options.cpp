/*
 * Builds bootsim's command line with CLI11 and fills an Options from it. Plain settings are bound
 * straight to Options fields. Each fault flag instead gathers its raw strings in a FaultTexts,
 * because those need ParseReplyFault, which can only run after app.parse has filled them.
 * ParseOptions then turns each kind's strings into ReplyFaults and maps help and errors to exit
 * codes. When parsing should go on, it returns nullopt.
 */
#include "tools/bootsim/Options.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "tools/bootsim/LineRate.h"

namespace ktr::bootsim {
namespace {

// Shown after the option list in --help. It explains the CMD[@N][=ARG] syntax that ParseReplyFault
// accepts and the exit codes.
constexpr const char *kFooter =
    R"(CMD is a command as the loader sends it ("*ULE", "*SPD 4"); a CMD also
matches the commands that continue it after a blank ("*PGL" matches every "*PGL ...").
CR names the lone carriage return, END the termination record (the "PROGRAM END"
reply and the sum line). @N applies a fault to the N-th matching command of a session
only (default: every one). Fault flags may be repeated.

The first line on standard output is the slave path.
Exit codes: 0 every session seen was a complete and correct update; 1 a session was
incomplete or had problems, or none was seen; 2 bad command line; 3 system error.)";

// One raw string list per fault kind, filled by CLI11 while parsing and read by AddFaults
// afterwards.
struct FaultTexts {
    std::vector<std::string> noReply, wrongReply, delayReply, noise, breaks, floods;
};

// With allow_extra_args(false), each use of a fault flag takes exactly one value. Several faults
// of one kind are given by repeating the flag.
void AddFaultOptions(CLI::App &app, Options &o, FaultTexts &t) {
    app.add_flag("--silent", o.faults.silent, "Fault: answer nothing at all")->group("Faults");
    app.add_flag("--wrong-model", o.faults.wrongModel,
                 "Fault: \"*MDL\" answers another name; \"*SUM\" (410) a refused sum")
        ->group("Faults");
    app.add_option("--no-reply", t.noReply, "Fault CMD[@N]: no reply (and no effect) for CMD")
        ->allow_extra_args(false)
        ->group("Faults");
    app.add_option("--wrong-reply", t.wrongReply, "Fault CMD[@N][=TEXT]: reply TEXT (default NG)")
        ->allow_extra_args(false)
        ->group("Faults");
    app.add_option("--delay-reply", t.delayReply, "Fault CMD[@N]=MS: reply MS milliseconds late")
        ->allow_extra_args(false)
        ->group("Faults");
    app.add_option("--noise", t.noise,
                   "Fault CMD[@N][=COUNT]: COUNT noise bytes (default 8) before the reply")
        ->allow_extra_args(false)
        ->group("Faults");
    app.add_option("--break", t.breaks,
                   "Fault CMD[@N]: a break before the reply (a pty delivers only its 0x00 byte)")
        ->allow_extra_args(false)
        ->group("Faults");
    app.add_option("--flood", t.floods,
                   "Fault CMD[@N]=BYTES[/LINE]: BYTES of filler in place of the reply, a CR LF "
                   "after every LINE")
        ->allow_extra_args(false)
        ->group("Faults");
    app.add_flag("--wrong-sum", o.faults.wrongSum, "Fault: the final sum line carries a wrong sum")
        ->group("Faults");
    app.add_flag("--no-sum", o.faults.noSum, "Fault: no sum line after \"PROGRAM END\"")
        ->group("Faults");
    // PositiveNumber refuses 0 and negative counts. When the flag is absent, hangupAfter stays
    // empty.
    app.add_option("--hangup-after", o.faults.hangupAfter,
                   "Fault: close the line after N data-mode lines")
        ->check(CLI::PositiveNumber)
        ->group("Faults");
}

void AddBasicOptions(CLI::App &app, Options &o) {
    // Limiting the family to these four numbers means TableFor never returns nullptr for a parsed
    // family.
    app.add_option("--family", o.family, "Command table: 880, 410, 508 or 640")
        ->required()
        ->check(CLI::IsMember({410, 508, 640, 880}));
    app.add_option("--model", o.model, "What \"*MDL\" answers")->required();
    app.add_option("--rate", o.rate,
                   "The simulator's line rate in bit/s (default 9600); bytes at another rate are "
                   "noise")
        ->check(CLI::Validator(
            [](std::string &s) {
                // atoi gives 0 for text that is not a number, and 0 is not a known rate, so such
                // text is refused too. The empty string returned on success tells CLI11 the value
                // passed.
                return IsKnownRate(std::atoi(s.c_str())) ? std::string{} : "not a line rate: " + s;
            },
            "RATE"));
    app.add_option("--link", o.link, "Also make PATH a symbolic link to the slave");
    app.add_flag("--repeat", o.repeat, "Serve sessions until SIGTERM/SIGINT");
    app.add_option("--report", o.report, "Write a JSON summary to FILE at exit");
    app.add_option("--boot-sum", o.bootSum,
                   "Characters 11 to 14 of the \"*SUM\" reply (family 410; default 0000)");
    app.add_option("--ule-delay", o.uleDelayMs, "Answer \"*ULE\" after MS milliseconds");
    app.add_flag("--pace", o.pace, "Read no faster than the line rate (10 bits a byte)");
    app.add_flag("--verbose", o.verbose,
                 "Log every line received, every reply and all noise on stderr");
    app.add_option("--idle-timeout", o.idleTimeoutMs,
                   "End the session after MS ms without a byte (0: wait forever)");
}

// Keeps the flag order within one kind. Across kinds, replyFaults is grouped in the order of the
// calls below, not in command-line order.
void AddFaults(FaultKind kind, const std::vector<std::string> &values, Faults &faults) {
    for (const std::string &value : values)
        faults.replyFaults.push_back(ParseReplyFault(kind, value));
}

} // namespace

// CLI11 fills the plain options during parse. The fault strings become ReplyFaults only
// afterwards, inside the same try block, so a bad fault value is reported like any other usage
// error.
std::optional<int> ParseOptions(int argc, char **argv, Options &options) {
    CLI::App app{"bootsim: a scanner's boot loader on a pseudo-terminal, for tests and demos"};
    app.footer(kFooter);
    FaultTexts texts;
    AddBasicOptions(app, options);
    AddFaultOptions(app, options, texts);
    try {
        app.parse(argc, argv);
        // If one fault value throws, the faults already added stay in options.faults, but the
        // caller stops on kExitUsage.
        AddFaults(FaultKind::NoReply, texts.noReply, options.faults);
        AddFaults(FaultKind::WrongReply, texts.wrongReply, options.faults);
        AddFaults(FaultKind::DelayReply, texts.delayReply, options.faults);
        AddFaults(FaultKind::Noise, texts.noise, options.faults);
        AddFaults(FaultKind::Break, texts.breaks, options.faults);
        AddFaults(FaultKind::Flood, texts.floods, options.faults);
    } catch (const CLI::ParseError &e) {
        // app.exit prints the help text or the error and returns 0 for --help. Every other parse
        // error becomes kExitUsage.
        return app.exit(e) == 0 ? 0 : kExitUsage;
    } catch (const std::invalid_argument &e) {
        std::cerr << "bootsim: " << e.what() << "\n";
        return kExitUsage;
    }
    return std::nullopt;
}

} // namespace ktr::bootsim
