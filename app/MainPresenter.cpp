/*
 * Implements the main window's presenter. The constructor sets the shared state's defaults; unless
 * "-MAN" leads the arguments, it also switches the view to guided mode and starts the guided
 * sequence. Each change of the file box checks that its text names a regular file. It then records
 * the path and model name and enables Start; in guided mode it also routes the model so the
 * sequence knows what follows. The click handlers fill the shared state before opening the view's
 * dialogs and, in guided mode, report each outcome to the sequence; drops are taken only in manual
 * mode.
 */
#include "app/MainPresenter.h"

#include <filesystem>
#include <system_error>

#include "app/FileDrop.h"
#include "app/Texts.h"
#include "app/Version.h"
#include "base/PathText.h"
#include "base/Text.h"
#include "update/Routing.h"
#include "update/Unit880_2.h"

namespace ktr::app {
namespace {

const std::string kOpenTitle = "Select the Scanner firmware file (*.scn)";

// A regular file (or a link to one), as the file box shows it.
bool IsFile(const std::string &path) {
    // The error-code overload makes a missing or unreadable path give false instead of throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(PathFromShown(path), error);
}

} // namespace

bool MainPresenter::IsManualMode(const std::vector<std::string> &arguments) {
    return !arguments.empty() && UpperAscii(arguments.front()) == "-MAN";
}

std::string MainPresenter::ProductVersionText(std::uint32_t mostSignificant,
                                              std::uint32_t leastSignificant) {
    return std::to_string(mostSignificant >> 16) + '.' + std::to_string(mostSignificant & 0xFFFF) +
           '.' + std::to_string(leastSignificant >> 16) + '.' +
           std::to_string(leastSignificant & 0xFFFF);
}

// Delegates with the build's KTR_VERSION_TEXT as the version.
MainPresenter::MainPresenter(MainView &view, MainState &state,
                             const std::vector<std::string> &arguments, std::string iniFolder)
    : MainPresenter(view, state, arguments, std::move(iniFolder), KTR_VERSION_TEXT) {}

MainPresenter::MainPresenter(MainView &view, MainState &state,
                             const std::vector<std::string> &arguments, std::string iniFolder,
                             std::string versionText)
    : view_(view), state_(state), iniFolder_(std::move(iniFolder)) {
    state_.VersionText = std::move(versionText);
    state_.BaudSelectable = true;
    // The rate for manual mode; Comm2Click proposes it again for the current mode before each COM
    // port dialog.
    state_.BitRate = update::ProposedTransferRate880(false);
    // Start stays disabled until Edit1Change sees an existing file.
    SetStartEnabled(false);
    state_.GuidedMode = !IsManualMode(arguments);
    // Manual mode stops here: no step is scheduled and the full window stays.
    if (!state_.GuidedMode) return;
    view_.ShowGuidedMode();
    // guided_ is the last member, so it is already built from view_, state_ and this object when
    // Begin runs.
    guided_.Begin();
}

std::string MainPresenter::Caption() const {
    return text::kCaption + state_.VersionText;
}

void MainPresenter::SetStartEnabled(bool enabled) {
    startEnabled_ = enabled;
    view_.SetStartEnabled(enabled);
}

void MainPresenter::Open1Click() {
    OpenFileRequest request;
    request.title = kOpenTitle;
    request.fileName = view_.FileBoxText();
    request.initialFolder = iniFolder_;
    request.filters = {"*.scn", "*.mot", "*.*"};
    request.defaultSuffix = "scn";
    const auto chosen = view_.OpenFile(request);
    if (chosen) {
        // Remembered for IniFolderToStore; the view calls Edit1Change when the new text differs.
        chosenFile_ = *chosen;
        view_.SetFileBoxText(*chosen);
    } else if (state_.GuidedMode) {
        guided_.FileDialogCancelled();
    }
}

std::string MainPresenter::IniFolderToStore() const {
    // Only a file chosen in the dialog moves the stored folder; text typed or dropped into the box
    // does not.
    return chosenFile_.empty() ? iniFolder_ : std::string(update::FolderPart(chosenFile_));
}

void MainPresenter::Edit1Change() {
    // Cleared on every change; only guided mode can set it again, so after a change in manual mode
    // it stays false.
    state_.BaudSelectable = false;
    const std::string text = view_.FileBoxText();
    // An empty, missing or non-regular path disables Start and keeps the earlier FirmwarePath and
    // ModelName.
    if (!IsFile(text)) {
        SetStartEnabled(false);
        return;
    }
    state_.FirmwarePath = text;
    state_.ModelName = update::ModelNameFromPath(text);
    SetStartEnabled(true);
    if (!state_.GuidedMode) return;

    const update::Route route = update::RouteModel(state_.ModelName);
    if (route.baudSelectable) state_.BaudSelectable = true;
    guided_.FileChosen(route);
}

void MainPresenter::Send1Click() {
    // The update dialog copies FirmwarePath when it is created, so it is refreshed from the box
    // first; the family comes from the ModelName that Edit1Change last set.
    state_.FirmwarePath = view_.FileBoxText();
    view_.RunUpdateDialog(update::RouteModel(state_.ModelName).family);
    if (state_.GuidedMode) guided_.UpdateDialogClosed();
}

void MainPresenter::Comm2Click() {
    // The proposal is reset for the current mode before each dialog, which may then overwrite
    // BitRate.
    state_.BitRate = update::ProposedTransferRate880(state_.GuidedMode);
    const bool ok = view_.RunComPortDialog();
    if (state_.GuidedMode) guided_.ComPortDialogClosed(ok);
}

void MainPresenter::Exit1Click() {
    view_.CloseWindow();
}

void MainPresenter::GetFirmware1Click() {
    view_.OpenUrl(KTR_DOWNLOAD_URL);
}

void MainPresenter::AboutClick() {
    view_.ShowAboutBox();
}

bool MainPresenter::AcceptsDrop(const std::vector<std::string> &files) const {
    // Guided mode refuses every drop; otherwise a drop counts only when FirmwareFileOf finds a
    // firmware file among the files.
    return !state_.GuidedMode && FirmwareFileOf(files).has_value();
}

void MainPresenter::WMDropFiles(const std::vector<std::string> &files) {
    if (state_.GuidedMode) return;
    // Setting the box runs Edit1Change, as typing would.
    if (const auto firmware = FirmwareFileOf(files)) view_.SetFileBoxText(*firmware);
}

} // namespace ktr::app
