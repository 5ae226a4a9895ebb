// Output files on every system (the Windows build runs this under Wine): a new file, a replaced
// one, a refused folder, and a write that is not committed.
#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

#include "base/OutputFile.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;
using ktr::CheckOutput;
using ktr::OutputFile;
using ktr::OutputProblem;
using ktr::testsupport::MakeTempDir;
using ktr::testsupport::ReadFile;

TEST(OutputFileWrite, NewReplacedRefusedAndAbandoned) {
    const fs::path dir = MakeTempDir("ktr_output_write_");
    // Returns whether the commit succeeded instead of asserting, so each step below can expect it.
    const auto Write = [](const fs::path &file, const std::string &bytes) {
        OutputFile out(file);
        out.Stream() << bytes;
        return out.Commit();
    };
    const auto entries = [&] { return std::distance(fs::directory_iterator(dir), {}); };

    // Empty options allow no replacing, which is why the next check of out.mot finds it existing.
    const auto fresh = CheckOutput(dir / "out.mot", {});
    ASSERT_TRUE(fresh.ok()) << fresh.message;
    EXPECT_TRUE(Write(fresh.file, "first"));
    EXPECT_EQ(ReadFile(dir / "out.mot"), "first");

    EXPECT_EQ(CheckOutput(dir / "out.mot", {}).problem, OutputProblem::Exists);
    const auto replaced = CheckOutput(dir / "out.mot", {true, false, {}, {}});
    ASSERT_TRUE(replaced.ok()) << replaced.message;
    EXPECT_TRUE(Write(replaced.file, "second"));
    EXPECT_EQ(ReadFile(dir / "out.mot"), "second");

    fs::create_directory(dir / "folder");
    // A folder is refused even with replace and throughLink both set.
    EXPECT_EQ(CheckOutput(dir / "folder", {true, true, {}, {}}).problem, OutputProblem::Folder);
    EXPECT_EQ(CheckOutput(dir / "out.mot", {true, true, dir / "out.mot", "the input"}).problem,
              OutputProblem::SameAsInput);

    {
        OutputFile abandoned(dir / "out.mot");
        abandoned.Stream() << "lost";
        // While the write is open its temporary file sits in dir beside out.mot; leaving the block
        // without a commit removes it, giving 2 below.
        EXPECT_EQ(entries(), 3); // out.mot, folder and the temporary file
    }
    EXPECT_EQ(ReadFile(dir / "out.mot"), "second");
    EXPECT_EQ(entries(), 2);

    // The missing parent folder makes the file fail to open without throwing: an error is reported
    // and the commit fails.
    OutputFile nowhere(dir / "missing" / "out.mot");
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_FALSE(nowhere.Error().empty());
    EXPECT_FALSE(nowhere.Commit());
    fs::remove_all(dir);
}

} // namespace
