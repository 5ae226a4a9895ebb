/*
 * Stands in for the update dialog's view: each call sets a public field, so a test drives the
 * presenter and then reads what it showed; timers and Cancel are plain flags, and Beep and
 * HideLabel1 do nothing.
 */
#pragma once
// An update dialog that records what its presenter shows and runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/UpdateDialogView.h"

namespace ktr::app::test {

class FakeDialog final : public UpdateDialogView {
public:
    struct Box {
        BoxType type;
        std::string text;
        std::string status; // the status line under the box
    };
    int minimum = 0, maximum = 100, position = 0;
    std::string status;
    bool blinking = false, closeTimer = false, leaveTimer = false, cancelEnabled = true;
    std::vector<Box> boxes;
    std::optional<bool> finished; // accepted

    void SetProgressRange(int min, int max) override {
        minimum = min;
        maximum = max;
    }
    void SetProgressPosition(int p) override { position = p; }
    void SetStatusText(const std::string &text) override { status = text; }
    void SetBlinkTimer(bool enabled) override { blinking = enabled; }
    void HideLabel1() override {}
    void Beep() override {}
    void StartCloseTimer() override { closeTimer = true; }
    void StopCloseTimer() override { closeTimer = false; }
    void StartLeaveTimer() override { leaveTimer = true; }
    void StopLeaveTimer() override { leaveTimer = false; }
    void DisableCancel() override { cancelEnabled = false; }
    void ShowBox(BoxType type, const std::string &text) override {
        // Copies the status line as it is now, so later status changes leave the recorded box
        // alone.
        boxes.push_back({type, text, status});
    }
    void Finish(bool accepted) override {
        // finished has a value after the first call, so a second Finish fails the test; its answer
        // still replaces the first.
        EXPECT_FALSE(finished) << "finished twice";
        finished = accepted;
    }
};

} // namespace ktr::app::test
