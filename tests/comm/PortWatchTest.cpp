// The port list's watch: after the first probe of every port, only a port whose device came or
// changed is opened again, and only once; ports that went are dropped. And what tells the
// watch that a device changed on POSIX: the presence key of a port-directory link.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "comm/port/FakeSerialPort.h"
#include "comm/port/PortWatch.h"

#ifndef _WIN32
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#endif

namespace ktr::comm {
namespace {

// The ports whose open the line recorded since the last look, in order.
std::vector<int> OpenedPorts(FakeLine &line) {
    std::vector<int> opened;
    for (const std::string &call : line.Calls())
        for (int n = 0; n < 255; ++n)
            if (call == "Open(" + PortDeviceName(n) + ")") opened.push_back(n);
    line.ClearCalls();
    return opened;
}

TEST(PortWatch, ProbesOnlyWhatCameOrChangedOnce) {
    auto line = std::make_shared<FakeLine>();
    std::map<int, std::string> present; // what PortPresence sees: port -> key
    const auto plug = [&](int n, const std::string &key) {
        present[n] = key;
        line->AddDevice(PortDeviceName(n));
    };
    const auto hold = [&](int n, bool held) {
        line->SetOpenError(PortDeviceName(n), held ? OpenError::Busy : OpenError::None);
    };
    plug(1, "a");
    plug(3, "b");
    PortWatch watch(line->Factory(), [&](int n) -> std::optional<std::string> {
        const auto at = present.find(n);
        return at == present.end() ? std::nullopt : std::optional(at->second);
    });
    EXPECT_EQ(watch.Start(), (std::vector<int>{1, 3}));
    EXPECT_EQ(OpenedPorts(*line).size(), 255u); // every number once, as when the dialog opens
    EXPECT_FALSE(line->IsOpen());

    struct Step {
        const char *what;
        std::function<void()> change;
        std::vector<int> removed, added, opened, ports;
    };
    const Step steps[] = {
        {"nothing changed", [] {}, {}, {}, {}, {1, 3}},
        {"COM5 plugged in", [&] { plug(5, "c"); }, {}, {5}, {5}, {1, 3, 5}},
        {"COM5 still there", [] {}, {}, {}, {}, {1, 3, 5}},
        {"COM7 appears held by another program",
         [&] {
             plug(7, "d");
             hold(7, true);
         },
         {},
         {},
         {7},
         {1, 3, 5}},
        {"COM7 let go: not opened again to find out",
         [&] { hold(7, false); },
         {},
         {},
         {},
         {1, 3, 5}},
        {"COM7 plugged in anew", [&] { present[7] = "d2"; }, {}, {7}, {7}, {1, 3, 5, 7}},
        {"COM3 pulled out", [&] { present.erase(3); }, {3}, {}, {}, {1, 5, 7}},
        {"COM1 replaced by another device", [&] { present[1] = "a2"; }, {1}, {1}, {1}, {1, 5, 7}},
        {"COM2 appears but does not open", [&] { present[2] = "x"; }, {}, {}, {2}, {1, 5, 7}},
        {"COM2 still there", [] {}, {}, {}, {}, {1, 5, 7}},
        {"COM9 and COM254 at once, COM5 gone",
         [&] {
             plug(9, "e");
             plug(254, "f");
             present.erase(5);
         },
         {5},
         {9, 254},
         {9, 254},
         {1, 7, 9, 254}},
        {"COM255 is past the range", [&] { plug(255, "g"); }, {}, {}, {}, {1, 7, 9, 254}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const PortWatch::Changes changes = watch.Poll();
        EXPECT_EQ(changes.removed, step.removed);
        EXPECT_EQ(changes.added, step.added);
        EXPECT_EQ(OpenedPorts(*line), step.opened);
        EXPECT_EQ(watch.Ports(), step.ports);
        EXPECT_FALSE(line->IsOpen());
    }
}

#ifndef _WIN32
namespace fs = std::filesystem;

// A port directory of our own in $KTR_LDR_PORTS, restored afterwards.
class PortPresenceTest : public ::testing::Test {
protected:
    fs::path dir;
    std::optional<std::string> saved;
    void SetUp() override {
        char pattern[] = "/tmp/ktr-presence-XXXXXX";
        dir = ::mkdtemp(pattern);
        if (const char *old = std::getenv("KTR_LDR_PORTS")) saved = old;
        ::setenv("KTR_LDR_PORTS", dir.c_str(), 1);
    }
    void TearDown() override {
        saved ? ::setenv("KTR_LDR_PORTS", saved->c_str(), 1) : ::unsetenv("KTR_LDR_PORTS");
        fs::remove_all(dir);
    }
    fs::path File(const char *name) {
        std::ofstream(dir / name) << "device";
        return dir / name;
    }
};

TEST_F(PortPresenceTest, KeyChangesWithTheDeviceBehindTheLink) {
    const fs::path link = dir / "com4";
    EXPECT_EQ(PortPresence(4), std::nullopt); // no link
    fs::create_symlink(dir / "missing", link);
    EXPECT_EQ(PortPresence(4), std::nullopt); // a link that leads nowhere
    fs::remove(link);

    const fs::path first = File("first"), second = File("second");
    fs::create_symlink(first, link);
    const auto key = PortPresence(4);
    ASSERT_TRUE(key);
    EXPECT_EQ(PortPresence(4), key); // looking changes nothing
    EXPECT_NE(key->find(first.string()), std::string::npos) << *key;

    ::chmod(first.c_str(), 0600); // a fresh node given its group a moment later
    const auto chmodded = PortPresence(4);
    EXPECT_NE(chmodded, key);

    fs::remove(link);
    fs::create_symlink(second, link); // the link now leads to another device
    const auto repointed = PortPresence(4);
    ASSERT_TRUE(repointed);
    EXPECT_NE(repointed, chmodded);

    fs::remove(second); // the device went, the link stayed
    EXPECT_EQ(PortPresence(4), std::nullopt);
    EXPECT_EQ(PortMappingDirectory(), dir.string());
}
#endif

} // namespace
} // namespace ktr::comm
