#pragma once
// The main window's rules: the mode, the file box and its drops, and what Start and COM Port set
// up before their dialogs; in guided mode it runs the GuidedSequence, whose steps press its
// buttons. Standard C++ only; the window is a MainView.
#include <cstdint>
#include <string>
#include <vector>

#include "app/GuidedSequence.h"
#include "app/MainState.h"
#include "app/MainView.h"

namespace ktr::app {

class MainPresenter final : private GuidedActions {
public:
    // `arguments`: the command line after the program's name. `iniFolder`: the file-open
    // dialog's initial folder, from the settings file. Guided mode schedules its first step.
    MainPresenter(MainView &view, MainState &state, const std::vector<std::string> &arguments,
                  std::string iniFolder);
    // The same with the version text read from the program file (ProductVersionText); empty when
    // the program has no version resource.
    MainPresenter(MainView &view, MainState &state, const std::vector<std::string> &arguments,
                  std::string iniFolder, std::string versionText);

    // The first command-line argument "-MAN", in any letter case, selects manual mode.
    static bool IsManualMode(const std::vector<std::string> &arguments);
    // A version resource's product version (its most and least significant 32 bits) as the
    // version text: four 16-bit numbers joined by ".", "1.5.2.0".
    static std::string ProductVersionText(std::uint32_t mostSignificant,
                                          std::uint32_t leastSignificant);
    // "KTR_LDR Firmware Update Loader Ver.1.5.2.0"
    std::string Caption() const;
    // The folder the settings file keeps for the next run: that of the last file chosen in the
    // file-open dialog, or the folder it started in when none was chosen in this run (never
    // opened, or cancelled), so that a run in which the user chose nothing loses nothing.
    std::string IniFolderToStore() const;

    // The user's actions.
    void Open1Click() override;
    void Edit1Change();
    void Send1Click() override;
    void Comm2Click() override;
    void Exit1Click() override;
    void GetFirmware1Click();
    void AboutClick();
    void Timer1Timer() { guided_.Timer1Timer(); }
    // Files dragged over the window (UTF-8 local paths): whether a drop would be taken.
    bool AcceptsDrop(const std::vector<std::string> &files) const;
    void WMDropFiles(const std::vector<std::string> &files);

private:
    void SetStartEnabled(bool enabled);
    bool StartEnabled() const override { return startEnabled_; }

    MainView &view_;
    MainState &state_;
    std::string iniFolder_;
    std::string chosenFile_; // the last file chosen in the file-open dialog; empty: none
    bool startEnabled_ = false;
    GuidedSequence guided_{view_, state_, *this};
};

} // namespace ktr::app
