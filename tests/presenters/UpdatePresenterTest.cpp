// An update dialog's rules over a fake view and a fake update: the start once shown, the cancel
// and close protocol with a worker that leaves at once or late, boxes, and the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "app/UpdatePresenter.h"
#include "base/PathText.h"
#include "comm/CommX.h"
#include "comm/port/PortNames.h"
#include "tests/presenters/FakeUpdateDialog.h"
#include "tests/support/Files.h"
#include "tests/update/TestFiles.h"

namespace {

using namespace ktr::app;
using ktr::app::test::FakeDialog;
using ktr::update::Family;
using ktr::update::test::kSampleLines;
using ktr::update::test::TestDir;

// An update whose worker runs until it ends by itself or is cancelled; a slow worker takes
// `leavesAfter` more looks to leave once cancelled.
class FakeRun final : public UpdateRun {
public:
    std::vector<ktr::update::UpdateRequest> started;
    std::vector<std::uint32_t> cancels; // the waits asked for
    bool running = false, cancelled = false;
    int leavesAfter = 0;
    std::function<void()> failStart;

    void StartUpdate(const ktr::update::UpdateRequest &request) override {
        if (failStart) failStart();
        started.push_back(request);
        running = true;
    }
    bool Cancel(std::uint32_t waitMs) override {
        cancels.push_back(waitMs);
        if (running) cancelled = true;
        if (running && leavesAfter-- <= 0) running = false;
        return !running;
    }
    bool WorkerRunning() const override { return running; }
    void ClosePort() override {
        EXPECT_FALSE(running) << "the port closed under a running worker";
        portClosed = true;
    }
    void EndByItself() { running = false; }
    bool portClosed = false;
    void SetRecord(ktr::update::UpdateRecord *r) override { record = r; }
    ktr::update::Outcome Result() const override { return outcome; }
    ktr::update::UpdateRecord *record = nullptr;
    ktr::update::Outcome outcome = ktr::update::Outcome::Running;
};

struct Rig {
    explicit Rig(int leavesAfter = 0) {
        run.leavesAfter = leavesAfter;
        state.FirmwarePath = dir.WriteLines("KLR880V_V1.scn", kSampleLines);
        state.ModelName = "KLR880V";
        state.PortNo = 3;
        state.BitRate = 57600;
        presenter.emplace(view, Family::F880, state, clock);
        presenter->SetRun(run);
    }
    TestDir dir;
    MainState state;
    ktr::VirtualClock clock;
    FakeDialog view;
    FakeRun run;
    std::optional<UpdatePresenter> presenter; // made from the state above
};

// What the worker counts of the sample: its lines put 17, 43, 45, 31 and 11 bytes on the wire.
ktr::update::TransferProgress SampleBytes() {
    return ktr::update::TransferProgress({17, 43, 45, 31, 11});
}

// The update starts once, when the dialog is first shown, with the copies made at creation; the
// rate is read when the worker asks for it.
TEST(UpdatePresenter, StartsOnceWithTheCopiesMadeAtCreation) {
    Rig rig;
    const std::string path = rig.state.FirmwarePath;
    rig.state.FirmwarePath = "changed";
    rig.state.PortNo = 9;
    EXPECT_TRUE(rig.presenter->Shown());
    EXPECT_FALSE(rig.presenter->Shown());
    rig.presenter->StartUpdate();
    ASSERT_EQ(rig.run.started.size(), 1u);
    const auto &request = rig.run.started[0];
    EXPECT_EQ(request.firmwarePath, ktr::ToPath(path));
    EXPECT_EQ(request.modelName, "KLR880V");
    EXPECT_EQ(request.portNo, 3);
    rig.state.BitRate = 38400;
    EXPECT_EQ(request.bitRate(), 38400);
}

// Every window refuses a log-off or shut-down while the worker runs, and only then: not before
// the start, not after the end, not once the dialog has gone.
TEST(UpdatePresenter, TheSessionMayEndExceptWhileTheWorkerRuns) {
    auto rig = std::make_unique<Rig>();
    MainState &state = rig->state;
    EXPECT_TRUE(MayEndSession(state));
    rig->presenter->StartUpdate();
    EXPECT_FALSE(MayEndSession(state));
    rig->run.EndByItself();
    EXPECT_TRUE(MayEndSession(state));
    rig->run.running = true;
    rig->presenter.reset();
    EXPECT_TRUE(MayEndSession(state)); // the state outlives the dialog that ran the update
}

// The system's question before a log-off or shut-down, answered as a session manager would
// take it: leave to refuse is asked only when there is something to refuse.
class FakeQuery final : public SessionEndQuery {
public:
    explicit FakeQuery(bool mayRefuse) : mayRefuse_(mayRefuse) {}
    bool MayRefuse() override {
        ++asked;
        return mayRefuse_;
    }
    void Refuse() override {
        EXPECT_TRUE(mayRefuse_) << "refused without leave";
        ++refused;
    }
    int asked = 0, refused = 0;

private:
    const bool mayRefuse_;
};

// A log-off or shut-down asked is refused while the worker runs, where the system lets the
// program refuse, and the question alone ends nothing: the update ends only when the session
// really ends.
TEST(UpdatePresenter, ASessionEndAskedIsRefusedWhileTheWorkerRunsAndEndsNothing) {
    enum class Worker { NotStarted, Running, EndedByItself };
    const struct {
        const char *name;
        Worker worker;
        bool mayRefuse;
        int asked, refused;
    } cases[] = {
        {"no update, may refuse", Worker::NotStarted, true, 0, 0},
        {"no update, may not refuse", Worker::NotStarted, false, 0, 0},
        {"running, may refuse", Worker::Running, true, 1, 1},
        {"running, may not refuse", Worker::Running, false, 1, 0},
        {"ended by itself, may refuse", Worker::EndedByItself, true, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.worker != Worker::NotStarted) rig.presenter->StartUpdate();
        if (c.worker == Worker::EndedByItself) rig.run.EndByItself();
        FakeQuery query(c.mayRefuse);
        rig.presenter->SessionEndAsked(query);
        EXPECT_EQ(query.asked, c.asked);
        EXPECT_EQ(query.refused, c.refused);
        EXPECT_EQ(rig.run.running, c.worker == Worker::Running);
        EXPECT_TRUE(rig.run.cancels.empty());
        EXPECT_FALSE(rig.view.finished);

        // The session ends after all: the update ends as on Cancel.
        rig.presenter->SessionEnding();
        EXPECT_EQ(rig.run.cancelled, c.worker == Worker::Running);
        EXPECT_TRUE(rig.run.portClosed);
        EXPECT_EQ(rig.view.finished, std::optional(false));
    }
}

// The close protocol: every way of closing stops a running worker first and ends the dialog
// only once it has left; a close request from the window system is refused meanwhile.
TEST(UpdatePresenter, ClosingWaitsForTheWorker) {
    const struct {
        const char *name;
        int leavesAfter;   // looks a cancelled worker takes to leave
        bool endsByItself; // the worker ends and arms the close timer before the close
        bool accepted;     // Cancel (false) or Timer2 (true)
    } cases[] = {
        {"Cancel, the worker leaves at once", 0, false, false},
        {"Cancel, the worker leaves late", 3, false, false},
        {"the close timer after the end", 0, true, true},
        {"Cancel after the end", 0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.leavesAfter);
        rig.presenter->StartUpdate();
        rig.presenter->SetBlinkTimer(true);
        EXPECT_FALSE(rig.presenter->MayClose());
        if (c.endsByItself) {
            rig.presenter->SetBlinkTimer(false);
            rig.run.EndByItself();
            rig.presenter->StartCloseTimer();
            EXPECT_TRUE(rig.view.closeTimer);
            EXPECT_TRUE(rig.presenter->MayClose());
        }
        if (c.accepted)
            rig.presenter->Timer2Timer();
        else
            rig.presenter->CloseRequested(false);
        EXPECT_FALSE(rig.view.closeTimer);
        EXPECT_EQ(rig.run.cancels.front(), 300u);
        EXPECT_EQ(rig.run.cancelled, !c.endsByItself); // an ended worker is left alone
        for (int look = 0; look < c.leavesAfter; ++look) {
            EXPECT_FALSE(rig.view.finished);
            EXPECT_TRUE(rig.view.leaveTimer);
            EXPECT_FALSE(rig.view.cancelEnabled);
            EXPECT_FALSE(rig.presenter->MayClose());
            const auto looks = rig.run.cancels.size();
            rig.presenter->CloseRequested(true); // a second request while waiting: ignored
            EXPECT_EQ(rig.run.cancels.size(), looks);
            rig.presenter->LeaveTimerTimer();
        }
        EXPECT_EQ(rig.view.finished, std::optional(c.accepted));
        EXPECT_FALSE(rig.view.leaveTimer);
        EXPECT_FALSE(rig.view.blinking);
        EXPECT_TRUE(rig.presenter->MayClose());
        // What the worker posted before it left changes nothing now.
        rig.presenter->StartCloseTimer();
        EXPECT_FALSE(rig.view.closeTimer);
        EXPECT_TRUE(rig.view.boxes.empty());
    }
}

// A log-off or shut-down ends the update as Cancel does, waits a few seconds more for a slow
// worker, and closes the port once it has left; a worker that will not leave keeps its port.
TEST(UpdatePresenter, SessionEndCancelsAndClosesThePort) {
    const struct {
        const char *name;
        int leavesAfter;
        bool started, portClosed;
    } cases[] = {
        {"the worker leaves at once", 0, true, true},
        {"the worker leaves within the session's wait", 1, true, true},
        {"the worker does not leave", 5, true, false},
        {"no update started", 0, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.leavesAfter);
        if (c.started) rig.presenter->StartUpdate();
        rig.presenter->SessionEnding();
        EXPECT_EQ(rig.run.cancelled, c.started);
        EXPECT_EQ(rig.run.cancels.front(), 300u); // as Cancel
        EXPECT_NE(std::ranges::find(rig.run.cancels, 3000u), rig.run.cancels.end());
        EXPECT_EQ(rig.run.portClosed, c.portClosed);
        // The dialog ends once the worker has gone, and not before.
        EXPECT_EQ(rig.view.finished.has_value(), c.portClosed);
        EXPECT_TRUE(rig.view.boxes.empty());
    }
}

// What both toolkits' dialogs take from the presenter: the timers' intervals and each family's
// title bar.
TEST(UpdatePresenter, IntervalsAndFamilyLooks) {
    EXPECT_EQ(UpdatePresenter::kBlinkMs, 500);
    EXPECT_EQ(UpdatePresenter::kCloseMs, 300);
    EXPECT_EQ(UpdatePresenter::kLeaveRetryMs, 20);
    const struct {
        Family family;
        bool maximizeBox;
    } looks[] = {
        {Family::F410, false},
        {Family::F508, false},
        {Family::F640, false},
        {Family::F880, true},
    };
    for (const auto &l : looks)
        EXPECT_EQ(UpdatePresenter::LookOf(l.family).maximizeBox, l.maximizeBox)
            << ktr::update::FamilyName(l.family);
}

// A port that cannot be opened: the exception box with the hint, no worker, and Cancel still
// closes at once. A dialog closed before its start starts nothing.
TEST(UpdatePresenter, PortProblemsAndEarlyCloses) {
    Rig rig;
    rig.run.failStart = [] {
        throw ktr::comm::ECommError("Unable to open COM3", "Plug the cable in");
    };
    rig.presenter->StartUpdate();
    ASSERT_EQ(rig.view.boxes.size(), 1u);
    EXPECT_EQ(rig.view.boxes[0].type, BoxType::Exception);
    EXPECT_EQ(rig.view.boxes[0].text, "Unable to open COM3\nPlug the cable in.");
    EXPECT_FALSE(rig.view.closeTimer);
    rig.presenter->CloseRequested(false);
    EXPECT_EQ(rig.view.finished, std::optional(false));

    Rig early;
    early.presenter->CloseRequested(false);
    early.presenter->StartUpdate();
    EXPECT_TRUE(early.run.started.empty());
    EXPECT_EQ(early.view.finished, std::optional(false));
}

TEST(UpdatePresenter, WorkerBoxesAreTitledForTheirType) {
    Rig rig;
    rig.presenter->ShowErrorBox("No answer.");
    rig.presenter->ShowInfoBox("Update was completed.");
    ASSERT_EQ(rig.view.boxes.size(), 2u);
    EXPECT_EQ(rig.view.boxes[0].type, BoxType::Error);
    EXPECT_EQ(rig.view.boxes[0].text, "No answer.");
    EXPECT_EQ(rig.view.boxes[1].type, BoxType::Information);
}

// The status line: percent of the bytes, the rate and the time left of the data phase.
TEST(UpdatePresenter, StatusLineTellsBytesAndTimeLeft) {
    Rig rig;
    rig.presenter->SetProgressBytes(SampleBytes());
    rig.presenter->SetProgressRange(0, 5);
    EXPECT_EQ(rig.view.maximum, 5);
    EXPECT_EQ(rig.view.status, "0%");
    const struct {
        std::uint32_t afterMs;
        int position;
        const char *shown;
    } steps[] = {
        {1000, 2, "40%   60 B/s   0:01 left"},
        {100, 3, "71%   95 B/s   0:00 left"}, // each position the session hands over
        {200, 4, "92%   105 B/s   0:00 left"},
        {0, 5, "100%   113 B/s   0:00 left"}, // the end is always shown
        {0, 6, "100%   113 B/s   0:00 left"}, // past the end: the bar stays full
    };
    for (const auto &s : steps) {
        rig.clock.advance(s.afterMs);
        rig.presenter->SetProgressPosition(s.position);
        EXPECT_EQ(rig.view.status, s.shown);
    }

    // Bytes handed over but still in the port do not count yet.
    Rig inFlight;
    inFlight.presenter->SetProgressBytes(SampleBytes());
    inFlight.presenter->SetProgressRange(0, 5);
    inFlight.clock.advance(1000);
    inFlight.presenter->SetProgressInFlight(45);
    inFlight.presenter->SetProgressPosition(3);
    EXPECT_EQ(inFlight.view.status, "40%   60 B/s   0:01 left");
}

// The presenter reads no file: the worker hands over the byte counts once it has read it, before
// the data phase. Their coming shows nothing by itself; without them the figures count lines.
TEST(UpdatePresenter, FiguresCountBytesOnceTheWorkerHasCountedThem) {
    Rig rig;
    rig.presenter->AwakeNotHeld("no logind");
    const std::string beforeTheDataPhase = rig.view.status;
    rig.presenter->SetProgressBytes(SampleBytes());
    EXPECT_EQ(rig.view.status, beforeTheDataPhase);

    Rig uncounted;
    uncounted.presenter->SetProgressRange(0, 5);
    uncounted.clock.advance(1000);
    uncounted.presenter->SetProgressPosition(3);
    EXPECT_EQ(uncounted.view.status, "60%");
    uncounted.presenter->SetProgressBytes(SampleBytes());
    uncounted.presenter->SetProgressPosition(3);
    EXPECT_EQ(uncounted.view.status, "71%   105 B/s   0:00 left");
}

// A system that would not stay awake is noted in the status line for the rest of the update,
// never in a box that would stop the transfer.
TEST(UpdatePresenter, ASystemNotKeptAwakeIsNotedInTheStatusLine) {
    Rig rig;
    rig.presenter->AwakeNotHeld("no logind");
    rig.presenter->SetProgressBytes(SampleBytes());
    rig.presenter->SetProgressRange(0, 5);
    rig.clock.advance(1000);
    rig.presenter->SetProgressPosition(2);
    EXPECT_EQ(rig.view.status, "40%   60 B/s   0:01 left   (not kept awake: do not let it sleep)");
    EXPECT_TRUE(rig.view.boxes.empty());
}

// Outside the dialog: the progress on the taskbar button or launcher entry, and the attention
// asked at the end when the program is in the background.
class FakeTaskViews final : public TaskProgressView, public AttentionView {
public:
    explicit FakeTaskViews(const FakeDialog &dialog) : dialog_(dialog) {}
    std::vector<std::string> shown; // "indeterminate", "normal 40", "error 100", "none"
    int attention = 0, boxesWhenAsked = -1;
    bool active = true;

    void ShowTaskProgress(TaskState state, double fraction) override {
        const int percent = static_cast<int>(std::lround(fraction * 100));
        switch (state) {
        case TaskState::None:
            return shown.push_back("none");
        case TaskState::Indeterminate:
            return shown.push_back("indeterminate");
        case TaskState::Normal:
            return shown.push_back("normal " + std::to_string(percent));
        case TaskState::Error:
            return shown.push_back("error " + std::to_string(percent));
        }
    }
    bool ProgramActive() const override { return active; }
    void RequestAttention() override {
        ++attention;
        boxesWhenAsked = static_cast<int>(dialog_.boxes.size());
    }

private:
    const FakeDialog &dialog_;
};

// Each ending, with the program in the foreground and in the background: the progress outside
// follows the dialog's bar in whole percents, shows an error until the dialog closes and nothing
// after it; attention is asked once at the end, before the end's box, and only in the background.
TEST(UpdatePresenter, ProgressOutsideAndAttentionForEachEnding) {
    enum class Step {
        Start,
        PortFails,
        Range5,
        Pos2,
        Pos2Again,
        Pos5,
        Pos6,
        ErrorBox,
        InfoBox,
        EndedByItself,
        Cancel,
        Timer2,
        LeaveTimer,
        SessionEnd,
        Destroy
    };
    using enum Step;
    const struct {
        const char *name;
        std::vector<Step> steps;
        int leavesAfter;
        std::vector<std::string> shown;
        bool endsAnUpdate; // attention is asked in the background
    } cases[] = {
        {"completed",
         {Start, Range5, Pos2, Pos2Again, Pos5, Pos6, InfoBox, EndedByItself, Timer2},
         0,
         {"indeterminate", "normal 0", "normal 40", "normal 100", "none"},
         true},
        {"no boot loader in the probe",
         {Start, ErrorBox, EndedByItself, Timer2},
         0,
         {"indeterminate", "error 100", "none"},
         true},
        {"a failure in the data phase",
         {Start, Range5, Pos2, ErrorBox, EndedByItself, Timer2},
         0,
         {"indeterminate", "normal 0", "normal 40", "error 100", "none"},
         true},
        {"Cancel in the probe", {Start, Cancel}, 0, {"indeterminate", "none"}, true},
        {"Cancel in the data phase, the worker leaves late",
         {Start, Range5, Pos2, Cancel, Pos5, LeaveTimer},
         1,
         {"indeterminate", "normal 0", "normal 40", "none"},
         true},
        {"the session ends (a log-off, a signal)",
         {Start, Range5, SessionEnd},
         0,
         {"indeterminate", "normal 0", "none"},
         true},
        {"a port that does not open, then Cancel",
         {PortFails, Start, Cancel},
         0,
         {"error 100", "none"},
         true},
        {"closed before the start", {Cancel, Start}, 0, {}, false},
        {"the dialog destroyed while the update runs",
         {Start, Range5, Destroy},
         0,
         {"indeterminate", "normal 0", "none"},
         false},
    };
    for (const auto &c : cases) {
        for (const bool active : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (active ? ", in the foreground" : ", behind"));
            Rig rig(c.leavesAfter);
            FakeTaskViews outside(rig.view);
            outside.active = active;
            rig.presenter->SetTaskViews(&outside, &outside);
            for (const Step step : c.steps) {
                switch (step) {
                case Start:
                    rig.presenter->StartUpdate();
                    break;
                case PortFails:
                    rig.run.failStart = [] { throw ktr::comm::ECommError("Unable to open COM3"); };
                    break;
                case Range5:
                    rig.presenter->SetProgressRange(0, 5);
                    break;
                case Pos2:
                case Pos2Again:
                    rig.presenter->SetProgressPosition(2);
                    break;
                case Pos5:
                    rig.presenter->SetProgressPosition(5);
                    break;
                case Pos6:
                    rig.presenter->SetProgressPosition(6);
                    break;
                case ErrorBox:
                    rig.presenter->ShowErrorBox("No answer.");
                    break;
                case InfoBox:
                    rig.presenter->ShowInfoBox("Update was completed.");
                    break;
                case EndedByItself:
                    rig.run.EndByItself();
                    rig.presenter->StartCloseTimer();
                    break;
                case Cancel:
                    rig.presenter->CloseRequested(false);
                    break;
                case Timer2:
                    rig.presenter->Timer2Timer();
                    break;
                case LeaveTimer:
                    rig.presenter->LeaveTimerTimer();
                    break;
                case SessionEnd:
                    rig.presenter->SessionEnding();
                    break;
                case Destroy:
                    rig.presenter.reset();
                    break;
                }
            }
            EXPECT_EQ(outside.shown, c.shown);
            const bool asked = c.endsAnUpdate && !active;
            EXPECT_EQ(outside.attention, asked ? 1 : 0);
            if (asked) {
                EXPECT_EQ(outside.boxesWhenAsked, 0) << "asked after the end's box";
            }
        }
    }
}

// Each update is recorded, with how it was started and the adapter as the port list showed it.
// After an error the status line names the record under the box, by the name it ends with; a
// record that cannot be written is noted there instead, and the update goes on.
TEST(UpdatePresenter, TheStatusLineNamesTheRecordAfterAnError) {
    using ktr::update::Outcome;
    namespace fs = std::filesystem;
    const auto records = [](Rig &rig) { return rig.dir.path() / "records"; };
    const auto place = [&](Rig &rig) {
        return RecordPlace{records(rig), [] {
                               PortDetails adapter;
                               adapter.device = ktr::comm::PortDisplayName(3);
                               adapter.description = "FT232R USB UART";
                               return std::vector<PortDetails>{adapter};
                           }};
    };
    const auto only = [&](Rig &rig) {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(records(rig)))
            found.push_back(entry.path());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? std::string() : ktr::testsupport::ReadFile(found[0]);
    };

    // An error in manual mode: the session renames the record before the box.
    Rig manual;
    manual.state.GuidedMode = false;
    manual.presenter->SetRecordPlace(place(manual));
    manual.presenter->StartUpdate();
    ASSERT_NE(manual.run.record, nullptr);
    manual.run.record->Shown("Error", "No answer.", Outcome::CommError);
    manual.presenter->ShowErrorBox("No answer.");
    ASSERT_EQ(manual.view.boxes.size(), 1u);
    const std::string path = ktr::PathString(manual.run.record->Path());
    EXPECT_TRUE(path.ends_with("_KLR880V_comm-error.txt")) << path;
    EXPECT_EQ(manual.view.boxes[0].status, "Record of this update: " + path);
    manual.run.outcome = Outcome::CommError;
    manual.run.EndByItself();
    manual.presenter->Timer2Timer();
    std::string text = only(manual);
    for (const char *field :
         {"Program:      ktr_ldr ", "Started by:   manual\n", "Port:         COM3\n",
          "Adapter:      FT232R USB UART\n", "Rate chosen:  57600 bit/s\n",
          "Model:        KLR880V\n", "Family:       880\n",
          "Outcome:      communication error\nShown:        Error\n    No answer.\n"})
        EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;

    // Completed in guided mode: the figures stay.
    Rig guided;
    guided.presenter->SetRecordPlace(place(guided));
    guided.presenter->StartUpdate();
    guided.presenter->SetProgressRange(0, 5);
    guided.presenter->ShowInfoBox("Update was completed.");
    EXPECT_EQ(guided.view.boxes[0].status, "0%");
    guided.run.outcome = Outcome::Completed;
    guided.run.EndByItself();
    guided.presenter->Timer2Timer();
    text = only(guided);
    EXPECT_NE(text.find("Started by:   guided\n"), std::string::npos);
    EXPECT_NE(text.find("Outcome:      completed\n"), std::string::npos);

    // A port that does not open.
    Rig port;
    port.presenter->SetRecordPlace(place(port));
    port.run.failStart = [] { throw ktr::comm::ECommError("Unable to open COM3", ""); };
    port.presenter->StartUpdate();
    ASSERT_EQ(port.view.boxes.size(), 1u);
    EXPECT_TRUE(port.view.boxes[0].status.starts_with("Record of this update: "));
    EXPECT_TRUE(port.view.boxes[0].status.ends_with("_KLR880V_port-problem.txt"));
    EXPECT_NE(only(port).find("Outcome:      port problem\nShown:\n    Unable to open COM3"),
              std::string::npos);

    // A folder that cannot be made: noted, and the update runs.
    Rig blocked;
    std::ofstream(records(blocked)) << "in the way";
    blocked.presenter->SetRecordPlace(place(blocked));
    blocked.presenter->StartUpdate();
    EXPECT_EQ(blocked.run.started.size(), 1u);
    blocked.presenter->SetProgressRange(0, 5);
    EXPECT_EQ(blocked.view.status, "0%   (no record of this update is kept)");
    blocked.presenter->ShowErrorBox("No answer.");
    EXPECT_EQ(blocked.view.boxes[0].status, "0%   (no record of this update is kept)");
}

} // namespace
