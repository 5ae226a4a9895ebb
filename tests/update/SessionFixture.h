/*
 * Runs an update session against a fake serial line whose commands a LineResponder answers, and
 * records what the session shows and asks of the system. Session builds all parts in order and
 * hands the loop, view, clock, line factory and awake factory to the UpdateSession. RunUntil
 * drives the owner loop and pumps the responder at each check, so answers are written from the
 * test thread. RecordingView notes each view call and flags any that did not come on the thread
 * that built it. CountingLoop counts posted work so tests can tell when another thread has queued
 * something for the owner thread.
 */
#pragma once
// A session over the real serial component on a scripted port (family 880), with a view that
// records what reached it, a system held awake on paper, and time ten times faster than real.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LineResponder.h"
#include "TestFiles.h"
#include "comm/Dispatcher.h"
#include "comm/port/FakeSerialPort.h"
#include "tests/update/FastClock.h"
#include "update/UpdateSession.h"

namespace ktr::update::test {

// The owner thread's loop, counting the work other threads queue on it.
class CountingLoop final : public comm::Dispatcher {
public:
    bool send(Task fn) override { return loop_.send(std::move(fn)); }
    // Only post is counted, not send: it is how other threads queue work on the owner thread, and
    // a test can wait for this count to rise.
    void post(Task fn) override {
        ++posts;
        loop_.post(std::move(fn));
    }
    void processPending() override { loop_.processPending(); }
    bool isOwnerThread() const override { return loop_.isOwnerThread(); }
    bool runUntil(const std::function<bool()> &done, std::uint32_t timeoutMs) {
        return loop_.runUntil(done, timeoutMs);
    }
    void runFor(std::uint32_t ms) { loop_.runFor(ms); }
    std::atomic<int> posts{0};

private:
    comm::EventLoop loop_;
};

// Serves both as the view and as the end listener. The owner thread is fixed when the view is
// built, which is the fixture's thread.
struct RecordingView : UpdateView, UpdateEndListener {
    std::vector<std::string> events;
    std::thread::id owner = std::this_thread::get_id();
    bool offThread = false;
    void Note(std::string e) {
        offThread |= std::this_thread::get_id() != owner;
        events.push_back(std::move(e));
    }
    void SetProgressRange(int a, int b) override {
        Note("range " + std::to_string(a) + " " + std::to_string(b));
    }
    // Positions go to their own list and bypass Note, so they are neither in events nor checked
    // for thread.
    void SetProgressPosition(int position) override { positions.push_back(position); }
    std::vector<int> positions;
    // The progress is read at the sample file's line count, so the noted byte total fits only runs
    // over kSampleLines.
    void SetProgressBytes(TransferProgress bytes) override {
        const int lines = static_cast<int>(kSampleLines.size());
        Note("bytes " + std::to_string(bytes.At(lines, lines, 0).bytesAll));
    }
    void SetBlinkTimer(bool on) override { Note(on ? "blink on" : "blink off"); }
    void HideLabel1() override { Note("hide"); }
    void Beep() override { Note("beep"); }
    void StartCloseTimer() override { Note("close"); }
    void ShowErrorBox(const std::string &t) override { Note("error: " + t); }
    void ShowInfoBox(const std::string &t) override { Note("info: " + t); }
    void AwakeNotHeld(const std::string &p) override { Note("not awake: " + p); }
    // The hook runs before the "ended" event is noted, so it sees the events without it.
    void WorkerEnded(Outcome o) override {
        if (whenEnded) whenEnded();
        Note(std::string("ended: ") + OutcomeName(o));
    }
    std::function<void()> whenEnded;
};

// The system held awake: how often a hold was taken and let go, or the system's refusal.
struct AwakeLog {
    // Each hold counts itself as released when destroyed.
    struct Hold final : AwakeHold {
        explicit Hold(AwakeLog &l) : log(l) {}
        ~Hold() override { ++log.released; }
        AwakeLog &log;
    };
    // While refusal is set, every request gets that text and no hold, and nothing is counted as
    // taken.
    AwakeHoldFactory Factory() {
        return [this](std::string &problem) -> std::unique_ptr<AwakeHold> {
            if (!refusal.empty()) {
                problem = refusal;
                return nullptr;
            }
            ++taken;
            return std::make_unique<Hold>(*this);
        };
    }
    // Exactly one hold taken and none released yet.
    bool Held() const { return taken == 1 && released == 0; }
    std::atomic<int> taken{0}, released{0};
    std::string refusal; // set: the system says this instead
};

class Session : public testing::Test {
protected:
    // The file name starts with the model and an underscore, so the model read from the path
    // matches the one passed.
    void Start(const std::string &model = "KLR880V") {
        session.SetEndListener(&view);
        session.SetTrace(&trace);
        session.StartUpdate(
            {dir.WriteLines(model + "_V1.scn", kSampleLines), model, 3, "", [] { return 57600; }});
    }
    // Before each check the responder answers any command written since, so replies arrive while
    // the loop runs.
    bool RunUntil(const std::function<bool()> &done, std::uint32_t ms = 5000) {
        return loop.runUntil(
            [&] {
                responder.Pump();
                return done();
            },
            ms);
    }
    bool Saw(const std::string &event) const {
        return std::find(view.events.begin(), view.events.end(), event) != view.events.end();
    }

    TestDir dir;
    CountingLoop loop;
    std::shared_ptr<comm::FakeLine> line = std::make_shared<comm::FakeLine>();
    LineResponder responder{line};
    RecordingView view;
    FastClock clock;
    std::ostringstream traceText;
    LineTrace trace{traceText, clock};
    AwakeLog awake;
    // Declared last, so the line, responder, view, clock, trace and awake log it refers to are
    // built before it and destroyed after it.
    UpdateSession session{Family::F880, loop, view, clock, line->Factory(), awake.Factory()};
};

} // namespace ktr::update::test
