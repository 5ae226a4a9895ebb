#include "cli/ConsoleLine.h"

namespace ktr::cli {

// Terminals take the escape as they are.
ConsoleLine::ConsoleLine() = default;
ConsoleLine::~ConsoleLine() = default;

} // namespace ktr::cli
