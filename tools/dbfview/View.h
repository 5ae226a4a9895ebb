#pragma once
// What dbfview prints, built on TZuDbf only.
#include <ostream>
#include <string>

#include "components/Zudbf.h"

namespace ktr::dbfview {

struct Options {
    std::string table;
    std::string indexes;
    int order = -1; // -1: the first index when indexes are given, else natural order
    bool deleted = false;
    bool exact = false;
    bool structure = false;
    bool structureWindow = false; // the structure window instead of the records
    std::string seek;
    bool hasSeek = false;
    std::string memo;
};

enum ExitCode { kOk = 0, kFileError = 1, kUsage = 2, kNotFound = 3 };

// Opens the table, prints what the options ask for and returns the exit code. Problems the
// reader reports go to err. The structure window is shown through `windows`, and Run returns
// when it is closed.
int Run(const Options &options, std::ostream &out, std::ostream &err,
        dbf::DbfDialogs *windows = nullptr);

// One record: number, deletion mark and the field values, separated by tabs.
std::string RecordLine(components::TZuDbf &table);

} // namespace ktr::dbfview
