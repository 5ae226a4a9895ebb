// dbfview: prints a dBase table's structure and records (natural or index order) or the record
// found by a key, through the TZuDbf reader.
#include <CLI/CLI.hpp>
#include <iostream>

#include "base/ConsoleText.h"
#include "tools/dbfview/View.h"

int main(int argc, char **argv) {
    using namespace ktr::dbfview;
    ktr::UseConsoleText();
    ktr::CommandLine arguments(argc, argv);
    Options o;
    CLI::App app{"dbfview - show a dBase table with its memo and NDX index files"};
    app.add_option("table", o.table, "table file (.DBF added when the name has no extension)")
        ->required();
    app.add_option("--index", o.indexes, "index files, separated by ',' (.NDX added)");
    // Omitting --order leaves Options' -1, which makes Run skip SetOrderTo; the check rejects
    // negative values, so -1 can only come from omission.
    app.add_option("--order", o.order, "0 natural order, k the k-th index (default 1 with --index)")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--deleted", o.deleted, "skip records marked as deleted");
    app.add_flag("--exact", o.exact, "--seek compares over the whole key length");
    // The option object is kept because an empty key is still a seek: presence is read from its
    // count, not from o.seek.
    auto *seek = app.add_option("--seek", o.seek, "print the record with this key");
    app.add_flag("--structure", o.structure, "print the structure listing first");
    app.add_option("--memo", o.memo, "print this memo field's lines under each record");
    try {
        app.parse(arguments.Count(), arguments.Values());
    } catch (const CLI::ParseError &e) {
        // app.exit prints the help text or the parse error; --help yields 0 and maps to kOk, and
        // anything else maps to kUsage.
        return app.exit(e) == 0 ? kOk : kUsage;
    }
    o.hasSeek = seek->count() > 0;
    // No option here sets structureWindow, so Run gets no windows.
    return Run(o, std::cout, std::cerr);
}
