// An update dialog's working half as both toolkits' dialogs make it, over a fake dialog and a
// scripted line: a whole update reaches the dialog, the places outside it and the record, with
// the figures counted in bytes from what the worker read of the file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/UpdateController.h"
#include "comm/Dispatcher.h"
#include "comm/port/FakeSerialPort.h"
#include "tests/presenters/FakeUpdateDialog.h"
#include "tests/support/Files.h"
#include "tests/update/FastClock.h"
#include "tests/update/LineResponder.h"
#include "tests/update/TestFiles.h"
#include "update/Messages.h"

namespace {

using namespace ktr::app;
using ktr::app::test::FakeDialog;
using ktr::update::Family;
using ktr::update::Outcome;
using ktr::update::test::kSampleLines;

// Fast time that moves on at every look, so that the data phase never takes no time at all.
class TickingClock final : public ktr::Clock {
public:
    std::uint32_t now_ms() override { return fast_.now_ms() + ++looks_; }
    void sleep_ms(std::uint32_t ms) override { fast_.sleep_ms(ms); }
    void wait_ms(ktr::Wakeup &wakeup, ktr::Wakeup::Ticket ticket, std::uint32_t ms) override {
        fast_.wait_ms(wakeup, ticket, ms);
    }

private:
    ktr::update::test::FastClock fast_;
    std::atomic<std::uint32_t> looks_{0};
};

struct Outside final : TaskProgressView, AttentionView, ktr::update::UpdateEndListener {
    std::vector<TaskState> shown;
    std::optional<Outcome> ended;
    void ShowTaskProgress(TaskState state, double) override { shown.push_back(state); }
    bool ProgramActive() const override { return true; }
    void RequestAttention() override {}
    void WorkerEnded(Outcome outcome) override { ended = outcome; }
};

TEST(UpdateController, AWholeUpdateReachesTheDialogAndTheRecord) {
    ktr::update::test::TestDir dir;
    MainState state;
    state.FirmwarePath = dir.WriteLines("KLR880V_V1.scn", kSampleLines);
    state.ModelName = "KLR880V";
    state.PortNo = 3;
    state.BitRate = 57600;
    const auto line = std::make_shared<ktr::comm::FakeLine>();
    ktr::update::test::LineResponder responder(line);
    ktr::comm::EventLoop loop;
    TickingClock clock;
    FakeDialog view;
    Outside outside;
    std::atomic<int> holds{0};
    UpdateController update(
        view, Family::F880, state, loop, clock,
        {.makePort = line->Factory(),
         .makeHold = [&](std::string &) -> std::unique_ptr<ktr::update::AwakeHold> {
             ++holds;
             return std::make_unique<ktr::update::AwakeHold>();
         },
         .recordPlace = {dir.path() / "records", {}},
         .taskProgress = &outside,
         .attention = &outside,
         .endListener = &outside});

    ASSERT_TRUE(update.Presenter().Shown());
    update.Presenter().StartUpdate();
    ASSERT_TRUE(loop.runUntil(
        [&] {
            responder.Pump();
            return view.closeTimer && outside.ended;
        },
        10000));
    EXPECT_EQ(update.Result(), Outcome::Completed);
    EXPECT_EQ(*outside.ended, Outcome::Completed);
    EXPECT_EQ(holds.load(), 1);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].type, BoxType::Information);
    EXPECT_EQ(view.boxes[0].text, ktr::update::msg::kCompleted);
    // Bytes per second are known only from the worker's counts of the file's lines.
    EXPECT_TRUE(view.status.starts_with("100%   ")) << view.status;
    EXPECT_TRUE(view.status.ends_with(" B/s   0:00 left")) << view.status;
    EXPECT_EQ(view.position, static_cast<int>(kSampleLines.size()));

    update.Presenter().Timer2Timer();
    EXPECT_EQ(view.finished, std::optional(true));
    EXPECT_EQ(outside.shown.front(), TaskState::Indeterminate);
    EXPECT_EQ(outside.shown.back(), TaskState::None);
    std::vector<std::filesystem::path> records;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path() / "records"))
        records.push_back(entry.path());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(ktr::testsupport::ReadFile(records[0]).find("Outcome:      completed\n"),
              std::string::npos);
}

} // namespace
