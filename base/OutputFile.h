#pragma once
// Files that the programs write for the user (a converted file, a trace, the settings file).
//
// CheckOutput decides, before anything is opened for writing, whether a path the user gave may
// be written: a new name, or a regular file that may be replaced. A link is followed to the file
// it finally names, and that file is replaced, so a link stays a link; a link to nothing is only
// written through (creating its target) when the caller allows it. Refused: the input file
// itself or a link to it, a folder, a device, a FIFO or socket, a loop of links.
//
// OutputFile then writes beside that file under a temporary name and renames it into place in
// one step: a failure (a full disk, a signal) leaves the old file whole and no temporary file.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace ktr {

class RemovedOnSignal;

enum class OutputProblem {
    None,
    SameAsInput,  // the input itself, or a link to it
    Exists,       // a regular file, and replacing was not allowed
    DanglingLink, // a link to nothing, and writing through it was not allowed
    LinkLoop,
    Folder,
    NotRegular, // a device, a FIFO, a socket
    Unusable,   // the path cannot be looked at (permissions, a name too long ...)
};

struct OutputRules {
    bool replace = false;           // an existing regular file may be replaced
    bool createThroughLink = false; // a link to nothing may be written through
    std::filesystem::path input;    // never written (empty: none)
    std::string inputName = "the input file";
};

struct OutputTarget {
    OutputProblem problem = OutputProblem::None;
    std::filesystem::path file; // what is written: the path, or the file its links lead to
    std::string message;        // when refused: why, naming the path
    bool ok() const { return problem == OutputProblem::None; }
};

OutputTarget CheckOutput(const std::filesystem::path &path, const OutputRules &rules);

class OutputFile {
public:
    // Creates the temporary file beside target (CheckOutput's file). On failure IsOpen() is
    // false and Error() says why.
    explicit OutputFile(const std::filesystem::path &target);
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    bool IsOpen() const;
    // Every write is checked: after the first failure the stream stays failed and Error() tells
    // the system's reason.
    std::ostream &Stream();
    // Writes what is buffered, keeps an existing target's permissions, and renames the file into
    // place. False (and the temporary file removed, the target untouched) on any failure.
    bool Commit();
    const std::string &Error() const { return error_; }
    const std::filesystem::path &TempPath() const { return temp_; }

private:
    class Buffer;
    bool Fail(int error);
    std::filesystem::path target_, temp_;
    std::unique_ptr<RemovedOnSignal> cleanup_;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
    std::string error_;
    bool committed_ = false;
};

} // namespace ktr
