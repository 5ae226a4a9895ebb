#pragma once
// The lines of the structure listing that DispStru shows: table, record count, update date,
// one line per field, the total length and the header details.
#include <string>
#include <vector>

namespace ktr::components {

class TZuDbf;

std::vector<std::string> StructureLines(const TZuDbf &table);

} // namespace ktr::components
