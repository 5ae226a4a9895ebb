// `ktr_ldr_cli ports` through the binary: a pty mapped through $KTR_LDR_PORTS is listed with its
// device, one held open by another process is left out (and named on standard error), and
// links that lead nowhere or to something that is no serial device are left out silently.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Pty.h"

namespace ktr::comm {
namespace {

using test::OtherHolder;
using test::PortDirectory;
using test::Pty;

struct CliRun {
    int status = -1;
    std::string out, err;
};

CliRun RunCli(const std::string &args, const std::filesystem::path &scratch) {
    const auto errFile = scratch / "stderr.txt";
    const std::string command = std::string(KTR_LDR_CLI) + " " + args + " 2>" + errFile.string();
    CliRun run;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    run.err = text.str();
    return run;
}

TEST(PortsCommand, ListsOpenablePortsWithTheirDevices) {
    Pty free, held;
    PortDirectory ports;
    ports.Link(3, free.SlavePath());
    ports.Link(4, held.SlavePath());
    ports.Link(5, (ports.Path() / "missing").string());
    ports.Link(6, "/dev/null");
    OtherHolder other(held.SlavePath());
    ASSERT_TRUE(other.Holding());

    const CliRun run = RunCli("ports", ports.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "COM3\t" + free.SlavePath() + "\n");
    EXPECT_NE(run.err.find("COM4: not available"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("COM5"), std::string::npos) << run.err;
}

} // namespace
} // namespace ktr::comm
