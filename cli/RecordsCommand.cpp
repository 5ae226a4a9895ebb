// ktr_ldr_cli records: the update records, newest first, one per line: start time, model, port,
// outcome and the record's path, separated by tabs. --show [N] prints the Nth newest whole.
#include <fstream>
#include <iostream>
#include <memory>

#include "base/PathText.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "update/UpdateRecord.h"

namespace ktr::cli {
namespace {

struct RecordsOptions {
    int show = 0; // 0: list them
};

int RunRecords(const RecordsOptions &options) {
    const auto folder = update::RecordsFolder();
    if (folder.empty()) {
        std::cerr << "ktr_ldr_cli: no folder for update records is known (HOME is not set)\n";
        return kFailure;
    }
    // A record that a program left running when it ended is unfinished: say so before listing.
    update::MarkUnfinished(folder);
    const auto records = update::ListRecords(folder);
    if (options.show == 0) {
        for (const auto &r : records)
            std::cout << r.started << '\t' << r.model << '\t' << r.port << '\t' << r.outcome << '\t'
                      << ShownPath(r.path) << '\n';
        if (records.empty()) std::cerr << "No update records in " << ShownPath(folder) << "\n";
        return kOk;
    }
    if (static_cast<std::size_t>(options.show) > records.size()) {
        std::cerr << "ktr_ldr_cli: records --show " << options.show << ": there "
                  << (records.size() == 1 ? "is " : "are ") << records.size() << " record"
                  << (records.size() == 1 ? "" : "s") << " in " << ShownPath(folder) << "\n";
        return kFailure;
    }
    const auto &path = records[static_cast<std::size_t>(options.show) - 1].path;
    std::ifstream in(path, std::ios::binary);
    if (!in || !(std::cout << in.rdbuf())) {
        std::cerr << "ktr_ldr_cli: cannot read " << ShownPath(path) << "\n";
        return kFailure;
    }
    return kOk;
}

} // namespace

void AddRecordsCommand(CLI::App &app, int &exitCode) {
    auto *cmd = app.add_subcommand(
        "records", "List the records of past updates, newest first: start time, model, port, "
                   "outcome and the record's file, separated by tabs");
    auto options = std::make_shared<RecordsOptions>();
    cmd->add_option("--show", options->show,
                    "print a record whole: the newest, or the Nth newest (1 is the newest)")
        ->expected(0, 1)
        ->default_str("1")
        ->check(CLI::PositiveNumber);
    cmd->callback([options, cmd, &exitCode] {
        if (cmd->count("--show") > 0 && options->show == 0) options->show = 1;
        exitCode = RunRecords(*options);
    });
}

} // namespace ktr::cli
