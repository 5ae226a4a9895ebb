#pragma once
// The main window without a toolkit: answers boxes and dialogs from a script and records what
// the presenter showed and opened. A box or dialog that finds no answer is recorded as
// unexpected and answered Cancel (Closed on a box with OK alone).
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/MainPresenter.h"

namespace ktr::app::test {

class FakeMainView final : public MainView {
public:
    struct Box {
        BoxType type;
        BoxButtons buttons;
        std::string text;
    };
    struct Update {
        update::Family family;
        std::string firmwarePath, modelName;
        int portNo, bitRate;
    };

    MainState state;
    MainPresenter *presenter = nullptr;

    std::deque<BoxAnswer> boxAnswers;
    std::deque<std::optional<std::string>> fileAnswers;
    std::deque<bool> comPortAnswers; // true: OK, which chooses port comPortChoice
    int comPortChoice = 7;

    bool guided = false, startEnabled = false, timerRunning = false, closed = false;
    std::string fileBox;
    std::vector<Box> boxes;
    std::vector<OpenFileRequest> fileRequests;
    std::vector<int> comPortBitRates; // BitRate as each COM port dialog found it
    std::vector<Update> updates;
    std::vector<std::string> urls;
    int aboutBoxes = 0;
    std::vector<std::string> unexpected;

    // Runs the guided steps as Timer1 would, until none is pending or the window has closed.
    void RunSteps() {
        for (int n = 0; n < 20 && timerRunning && !closed; ++n)
            presenter->Timer1Timer();
    }
    // The user types into the file box.
    void Type(const std::string &text) { SetFileBoxText(text); }

    void ShowGuidedMode() override { guided = true; }
    void SetStartEnabled(bool enabled) override { startEnabled = enabled; }
    std::string FileBoxText() const override { return fileBox; }
    void SetFileBoxText(const std::string &text) override {
        if (text == fileBox) return;
        fileBox = text;
        presenter->Edit1Change();
    }
    void StartStepTimer() override { timerRunning = true; }
    void StopStepTimer() override { timerRunning = false; }
    BoxAnswer ShowBox(BoxType type, BoxButtons buttons, const std::string &text) override {
        boxes.push_back({type, buttons, text});
        if (boxAnswers.empty()) {
            unexpected.push_back("box: " + text);
            return buttons == BoxButtons::OkCancel ? BoxAnswer::Cancel : BoxAnswer::Closed;
        }
        const BoxAnswer answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> OpenFile(const OpenFileRequest &request) override {
        fileRequests.push_back(request);
        if (fileAnswers.empty()) {
            unexpected.push_back("file dialog: " + request.title);
            return std::nullopt;
        }
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    bool RunComPortDialog() override {
        comPortBitRates.push_back(state.BitRate);
        if (comPortAnswers.empty()) {
            unexpected.push_back("COM port dialog");
            return false;
        }
        const bool ok = comPortAnswers.front();
        comPortAnswers.pop_front();
        if (ok) state.PortNo = comPortChoice;
        return ok;
    }
    void RunUpdateDialog(update::Family family) override {
        updates.push_back(
            {family, state.FirmwarePath, state.ModelName, state.PortNo, state.BitRate.load()});
    }
    void ShowAboutBox() override { ++aboutBoxes; }
    void OpenUrl(const std::string &url) override { urls.push_back(url); }
    void CloseWindow() override { closed = true; }
    int Unused() const {
        return static_cast<int>(boxAnswers.size() + fileAnswers.size() + comPortAnswers.size());
    }
};

} // namespace ktr::app::test
