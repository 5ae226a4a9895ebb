// COM port names: the port directory and the default table (POSIX), the Windows device names,
// command-line port arguments and the probe of ports 0 to 254.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "comm/port/FakeSerialPort.h"
#include "comm/port/PortNames.h"

namespace ktr::comm {
namespace {

namespace fs = std::filesystem;

// Every COM port from 0 to 254 whose device opens is listed; 255 is past the range.
void ExpectProbeListsOpenablePorts() {
    auto line = std::make_shared<FakeLine>();
    for (int n : {0, 1, 2, 3, 254, 255})
        line->AddDevice(PortDeviceName(n));
    line->SetOpenError(PortDeviceName(2), OpenError::Busy); // held by another program
    EXPECT_EQ(ProbePorts(line->Factory()), (std::vector<int>{0, 1, 3, 254}));
    EXPECT_FALSE(line->IsOpen()); // each was closed again at once
}

#ifndef _WIN32
// A scratch directory and the environment variables of the port directory, restored afterwards.
class PortNames : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        char pattern[] = "/tmp/ktr-ports-XXXXXX";
        dir = ::mkdtemp(pattern);
        Save("KTR_LDR_PORTS");
        Save("XDG_CONFIG_HOME");
        Save("HOME");
        ::unsetenv("KTR_LDR_PORTS");
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    void TearDown() override {
        for (auto &[name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        fs::remove_all(dir);
    }

private:
    void Save(const std::string &name) {
        const char *v = std::getenv(name.c_str());
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PortNames, DefaultTableWithoutAPortDirectory) {
    const struct {
        int port;
        const char *device;
    } cases[] = {{0, ""},
                 {1, "/dev/ttyS0"},
                 {32, "/dev/ttyS31"},
                 {33, "/dev/ttyUSB0"},
                 {64, "/dev/ttyUSB31"},
                 {65, "/dev/ttyACM0"},
                 {96, "/dev/ttyACM31"},
                 {97, ""},
                 {254, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(PortDeviceName(c.port), c.device) << c.port;
}

TEST_F(PortNames, PerUserDirectoryWhenItExists) {
    fs::create_directories(dir / "config/ktr_ldr/ports");
    EXPECT_EQ(PortDeviceName(3), (dir / "config/ktr_ldr/ports/com3").string());
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", dir.c_str(), 1);
    EXPECT_EQ(PortDeviceName(3), "/dev/ttyS2"); // ~/.config/ktr_ldr/ports does not exist
    fs::create_directories(dir / ".config/ktr_ldr/ports");
    EXPECT_EQ(PortDeviceName(3), (dir / ".config/ktr_ldr/ports/com3").string());
}

TEST_F(PortNames, EnvironmentDirectoryWinsAndLinksShowTheirDevice) {
    fs::create_directories(dir / "config/ktr_ldr/ports");
    ::setenv("KTR_LDR_PORTS", dir.c_str(), 1);
    fs::create_symlink("/dev/null", dir / "com12");
    EXPECT_EQ(PortDeviceName(12), (dir / "com12").string());
    EXPECT_EQ(PortDisplayName(12), "/dev/null");
    EXPECT_EQ(PortDisplayName(13), (dir / "com13").string()); // no link: the name itself
}

TEST_F(PortNames, ProbeListsTheOpenablePortsFrom0To254) {
    ::setenv("KTR_LDR_PORTS", "/p", 1);
    ExpectProbeListsOpenablePorts();
}
#else
TEST(PortNames, WindowsDevicesAreComNamesInTheDeviceNamespace) {
    // "COM10" and above open only by their \\.\ name; the short form would be a file name.
    for (int n : {1, 9, 10, 99, 254}) {
        EXPECT_EQ(PortDeviceName(n), "\\\\.\\COM" + std::to_string(n)) << n;
        EXPECT_EQ(PortDisplayName(n), PortDeviceName(n)) << n;
    }
}

TEST(PortNames, ProbeListsTheOpenablePortsFrom0To254) {
    ExpectProbeListsOpenablePorts();
}
#endif

TEST(PortArgument, ComNamesAndDevicePaths) {
    const struct {
        const char *text;
        int port;
        const char *device;
    } good[] = {{"COM5", 5, ""},         {"com12", 12, ""},
                {"Com0", 0, ""},         {"/dev/ttyUSB0", 0, "/dev/ttyUSB0"},
                {"./com3", 0, "./com3"}, {"\\\\.\\COM7", 0, "\\\\.\\COM7"}};
    for (const auto &c : good) {
        auto arg = ParsePortArgument(c.text);
        ASSERT_TRUE(arg) << c.text;
        EXPECT_EQ(arg->portNo, c.port) << c.text;
        EXPECT_EQ(arg->device, c.device) << c.text;
    }
    for (const char *bad : {"", "COM", "COMx", "COM5a", "5", "ttyS0", "COM99999999999"})
        EXPECT_FALSE(ParsePortArgument(bad)) << bad;
}

} // namespace
} // namespace ktr::comm
