#pragma once
// How a run ended, for callers that act on it (the command line's exit code).

namespace ktr::update {

enum class Outcome {
    Running,     // the worker has not ended yet
    Completed,   // "Update was completed."
    FileProblem, // the firmware file or its temporary file, before anything was sent
    CommError,   // no boot loader answered the probe, or the link was lost on the way
    WrongModel,
    ProgramError,
    Checksum,    // either checksum text
    PortProblem, // the port cannot be opened or refused a rate
    Cancelled,
    Failed, // anything else (an unexpected error)
};

const char *OutcomeName(Outcome outcome);

} // namespace ktr::update
