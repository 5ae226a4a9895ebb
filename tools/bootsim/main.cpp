// bootsim: plays a scanner's boot loader on a pseudo-terminal (see README-flags or --help).
#include <csignal>
#include <exception>
#include <iostream>
#include <optional>

#include "base/StopSignals.h"
#include "tools/bootsim/Options.h"
#include "tools/bootsim/Pty.h"
#include "tools/bootsim/Report.h"
#include "tools/bootsim/Server.h"

int main(int argc, char **argv) {
    using namespace ktr::bootsim;
    Options options;
    if (const auto code = ParseOptions(argc, argv, options)) return *code;
    try {
        // A stop signal ends the poll loop cleanly (report written, link removed), and a reader
        // of our standard output that went away must not kill the simulator.
        const ktr::StopSignals stops;
        std::signal(SIGPIPE, SIG_IGN);
        Pty pty;
        std::optional<SlaveLink> link;
        if (!options.link.empty()) link.emplace(options.link, pty.SlavePath());
        std::cout << pty.SlavePath() << std::endl;

        Server server(options, pty, stops.Fd());
        int code = server.Run();
        if (!options.report.empty()) {
            std::string error;
            if (!WriteReport(options.report, ReportJson(options, server.Sessions(), server.Ok()),
                             error)) {
                std::cerr << "bootsim: " << error << "\n";
                code = kExitSystem;
            }
        }
        return code;
    } catch (const std::exception &e) {
        std::cerr << "bootsim: " << e.what() << "\n";
        return kExitSystem;
    }
}
