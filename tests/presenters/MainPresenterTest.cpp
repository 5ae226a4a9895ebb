// The main window's rules over a fake view: the mode, the guided sequence with every way out,
// the file box, routing, drops, and what Start and COM Port set up.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>

#include "app/FileDrop.h"
#include "base/PathText.h"
#include "tests/presenters/FakeMainView.h"
#include "tests/update/TestFiles.h"

namespace {

using namespace ktr::app;
using ktr::app::test::FakeMainView;
using ktr::update::Family;
using ktr::update::test::TestDir;
using Strings = std::vector<std::string>;

std::string Instructions(char letter) {
    return ktr::update::InstructionText(letter) + ktr::update::WarningText();
}

// The folder part of a path that ends in name, separator included.
std::string FolderOf(const std::string &path, const std::string &name) {
    return path.substr(0, path.size() - name.size());
}

class MainPresenterTest : public ::testing::Test {
protected:
    TestDir dir;
    std::unique_ptr<FakeMainView> view = std::make_unique<FakeMainView>();
    std::unique_ptr<MainPresenter> presenter;

    void Start(const Strings &arguments, const std::string &iniFolder = "/ini/") {
        presenter = std::make_unique<MainPresenter>(*view, view->state, arguments, iniFolder);
        view->presenter = presenter.get();
    }
    std::string Firmware(const std::string &name) {
        return dir.Write(name, "S00600004844521B\r\nS9030000FC\r\n");
    }
    void ExpectScriptUsedUp() {
        EXPECT_TRUE(view->unexpected.empty()) << view->unexpected.front();
        EXPECT_EQ(view->Unused(), 0);
    }
};

TEST_F(MainPresenterTest, FirstArgumentChoosesTheMode) {
    const struct {
        Strings arguments;
        bool manual;
    } cases[] = {
        {{}, false},          {{"-MAN"}, true},       {{"-man"}, true},
        {{"-Man"}, true},     {{"MAN"}, false},       {{"/MAN"}, false},
        {{"-MANUAL"}, false}, {{"x", "-MAN"}, false}, {{""}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        view = std::make_unique<FakeMainView>();
        Start(c.arguments);
        EXPECT_EQ(MainPresenter::IsManualMode(c.arguments), c.manual);
        EXPECT_EQ(view->state.GuidedMode, !c.manual);
        EXPECT_EQ(view->guided, !c.manual);
        EXPECT_EQ(view->state.Step, c.manual ? 0 : 1);
        EXPECT_EQ(view->timerRunning, !c.manual);
        EXPECT_FALSE(view->startEnabled);
        EXPECT_EQ(view->state.BitRate, 115200);
        EXPECT_TRUE(view->state.BaudSelectable);
        EXPECT_EQ(presenter->Caption(), "KTR_LDR Firmware Update Loader Ver.1.5.2.0");
    }
}

// The version text as read from the program file: the product version's four halves, and none.
TEST_F(MainPresenterTest, VersionTextFromTheProgramFile) {
    EXPECT_EQ(MainPresenter::ProductVersionText(0x00010005, 0x00020000), "1.5.2.0");
    EXPECT_EQ(MainPresenter::ProductVersionText(0xFFFF000A, 0x0100FFFF), "65535.10.256.65535");
    presenter = std::make_unique<MainPresenter>(*view, view->state, Strings{"-MAN"}, "/ini/", "");
    EXPECT_EQ(presenter->Caption(), "KTR_LDR Firmware Update Loader Ver.");
    EXPECT_EQ(view->state.VersionText, "");
}

// The whole guided road: welcome, file, instructions, COM port, confirmation, update, end.
TEST_F(MainPresenterTest, GuidedSequenceRunsToTheEnd) {
    const std::string firmware = Firmware("KLR880V_V1_02.scn");
    view->boxAnswers = {BoxAnswer::Ok, BoxAnswer::Ok, BoxAnswer::Ok};
    view->fileAnswers = {firmware};
    view->comPortAnswers = {true};
    Start({}, "/firmware/");
    view->RunSteps();

    ExpectScriptUsedUp();
    EXPECT_TRUE(view->closed);
    EXPECT_FALSE(view->timerRunning);
    ASSERT_EQ(view->boxes.size(), 3u);
    EXPECT_EQ(view->boxes[0].type, BoxType::Custom);
    EXPECT_EQ(view->boxes[0].buttons, BoxButtons::OkCancel);
    EXPECT_EQ(view->boxes[0].text, "KTR_LDR Firmware Update Loader Ver.1.5.2.0\n\n  Press \"OK\" "
                                   "and select the Scanner firmware file (*.scn) .");
    EXPECT_EQ(view->boxes[1].type, BoxType::Information);
    EXPECT_EQ(view->boxes[1].buttons, BoxButtons::Ok);
    EXPECT_EQ(view->boxes[1].text, Instructions('A'));
    EXPECT_EQ(view->boxes[2].type, BoxType::Information);
    EXPECT_EQ(view->boxes[2].buttons, BoxButtons::OkCancel);
    EXPECT_EQ(view->boxes[2].text, "Press \"OK\" to start updating.");

    ASSERT_EQ(view->fileRequests.size(), 1u);
    const OpenFileRequest &request = view->fileRequests[0];
    EXPECT_EQ(request.title, "Select the Scanner firmware file (*.scn)");
    EXPECT_EQ(request.filters, Strings({"*.scn", "*.mot", "*.*"}));
    EXPECT_EQ(request.defaultSuffix, "scn");
    EXPECT_EQ(request.initialFolder, "/firmware/");
    EXPECT_EQ(request.fileName, "");

    EXPECT_EQ(view->comPortBitRates, std::vector<int>({57600}));
    ASSERT_EQ(view->updates.size(), 1u);
    EXPECT_EQ(view->updates[0].family, Family::F880);
    EXPECT_EQ(view->updates[0].firmwarePath, firmware);
    EXPECT_EQ(view->updates[0].modelName, "KLR880V");
    EXPECT_EQ(view->updates[0].portNo, 7);
    EXPECT_EQ(view->updates[0].bitRate, 57600);
    EXPECT_EQ(presenter->IniFolderToStore(), FolderOf(firmware, "KLR880V_V1_02.scn"));
}

// Every Cancel ends the program at once, with no further box, dialog or step.
TEST_F(MainPresenterTest, EveryCancelEndsTheGuidedSequence) {
    const std::string firmware = Firmware("MX410K_1.scn");
    const struct {
        const char *name;
        std::deque<BoxAnswer> boxes;
        std::deque<std::optional<std::string>> files;
        std::deque<bool> comPort;
    } cases[] = {
        {"welcome box", {BoxAnswer::Cancel}, {}, {}},
        {"welcome box closed", {BoxAnswer::Closed}, {}, {}},
        {"file dialog", {BoxAnswer::Ok}, {std::nullopt}, {}},
        {"instruction box closed", {BoxAnswer::Ok, BoxAnswer::Closed}, {firmware}, {}},
        {"COM port dialog", {BoxAnswer::Ok, BoxAnswer::Ok}, {firmware}, {false}},
        {"confirmation box", {BoxAnswer::Ok, BoxAnswer::Ok, BoxAnswer::Cancel}, {firmware}, {true}},
        {"confirmation box closed",
         {BoxAnswer::Ok, BoxAnswer::Ok, BoxAnswer::Closed},
         {firmware},
         {true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view = std::make_unique<FakeMainView>();
        view->boxAnswers = c.boxes;
        view->fileAnswers = c.files;
        view->comPortAnswers = c.comPort;
        Start({});
        view->RunSteps();
        EXPECT_TRUE(view->closed);
        EXPECT_FALSE(view->timerRunning);
        ExpectScriptUsedUp();
        EXPECT_TRUE(view->updates.empty());
    }
}

// Start follows the typed text exactly while it names a file; ModelName only those states.
TEST_F(MainPresenterTest, TypingEnablesStartOnlyForAnExistingFile) {
    const std::string firmware = Firmware("TX-508_x.mot");
    std::filesystem::create_directory(dir.path() / "TX-508_x.mot.d");
    Start({"-MAN"});
    for (std::size_t n = 1; n <= firmware.size() + 2; ++n) {
        const std::string typed = firmware.substr(0, n) + (n > firmware.size() ? ".d" : "");
        SCOPED_TRACE(typed);
        view->Type(typed);
        const bool names = typed == firmware;
        EXPECT_EQ(view->startEnabled, names);
        EXPECT_EQ(view->state.ModelName, names || n > firmware.size() ? "TX-508" : "");
    }
    EXPECT_FALSE(view->state.BaudSelectable);
    EXPECT_TRUE(view->boxes.empty()); // manual mode shows no instructions
    EXPECT_FALSE(view->timerRunning);
    view->Type(firmware);
    presenter->Send1Click();
    presenter->Send1Click();
    ASSERT_EQ(view->updates.size(), 2u); // a fresh dialog each time
    EXPECT_EQ(view->updates[1].family, Family::F508);
    EXPECT_EQ(view->updates[1].firmwarePath, firmware);
    EXPECT_EQ(view->updates[1].bitRate, 115200);
    EXPECT_FALSE(view->timerRunning); // no guided step follows in manual mode
}

#ifndef _WIN32
// A name that is not UTF-8 reaches the file box with U+FFFD for its odd bytes (as Qt decodes
// it): Start is enabled for the file it stands for, and the model name is read from it.
TEST_F(MainPresenterTest, AFileShownWithReplacementsEnablesStart) {
    Firmware("MX410K_\x83\x84.scn");
    Start({"-MAN"});
    view->Type(ktr::PathString(dir.path()) + "/MX410K_\xEF\xBF\xBD\xEF\xBF\xBD.scn");
    EXPECT_TRUE(view->startEnabled);
    EXPECT_EQ(view->state.ModelName, "MX410K");
    view->Type(ktr::PathString(dir.path()) + "/MX410K_\xEF\xBF\xBD.scn"); // another name
    EXPECT_FALSE(view->startEnabled);
}
#endif

// The model name routes to a family, an instruction text and the rate choice.
TEST_F(MainPresenterTest, RoutingPicksFamilyAndInstructions) {
    const struct {
        const char *file, *model;
        Family family;
        char text;
        bool baudSelectable;
    } cases[] = {
        {"kLr880v_v1.scn", "kLr880v", Family::F880, 'A', true},
        {"MX410K.scn", "", Family::F880, 'B', true},
        {"_MX410K_1.scn", "", Family::F880, 'B', true},
        {"MX410K-2_1.scn", "MX410K-2", Family::F880, 'B', true},
        {"PMX910K_2.scn", "PMX910K", Family::F410, 'C', false},
        {"LTX-508_x.mot", "LTX-508", Family::F508, 'B', false},
        {"TX-508_x.mot", "TX-508", Family::F508, 'E', false},
        {"MX-QK52_1.scn", "MX-QK52", Family::F640, 'D', false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        view = std::make_unique<FakeMainView>();
        view->boxAnswers = {BoxAnswer::Ok}; // the instructions
        Start({});                          // guided; no step is run
        view->Type(Firmware(c.file));
        EXPECT_EQ(view->state.ModelName, c.model);
        EXPECT_EQ(view->state.BaudSelectable, c.baudSelectable);
        ASSERT_EQ(view->boxes.size(), 1u);
        EXPECT_EQ(view->boxes[0].text, Instructions(c.text));
        EXPECT_EQ(view->state.Step, 2);
        presenter->Send1Click();
        ASSERT_EQ(view->updates.size(), 1u);
        EXPECT_EQ(view->updates[0].family, c.family);
        EXPECT_EQ(view->state.Step, 4);
    }
}

// The first dropped .scn or .mot file (any letter case) goes into the file box; nothing else.
TEST(FirmwareFileOf, TakesTheFirstScnOrMotFile) {
    const std::string longName = std::string(300, 'x') + ".SCN";
    const struct {
        Strings dropped;
        std::optional<std::string> taken;
    } cases[] = {
        {{}, std::nullopt},
        {{"/f/a.txt"}, std::nullopt},
        {{"/f/a.txt", "/f/b.Mot", "/f/c.scn"}, "/f/b.Mot"},
        {{"", "/f/c.sCN"}, "/f/c.sCN"}, // no local file, then one
        {{"/f/scn", "/f/x.scn.txt", "/f/.mot"}, "/f/.mot"},
        {{"/f.scn/readme"}, std::nullopt},
        {{longName}, longName}, // no limit on the path's length
    };
    for (const auto &c : cases)
        EXPECT_EQ(FirmwareFileOf(c.dropped), c.taken);
}

TEST_F(MainPresenterTest, DropsFillTheFileBoxInManualModeOnly) {
    const std::string txt = Firmware("a.txt"), mot = Firmware("b.Mot"), scn = Firmware("c.scn");
    Start({"-MAN"});
    EXPECT_FALSE(presenter->AcceptsDrop({txt}));
    presenter->WMDropFiles({txt});
    EXPECT_EQ(view->fileBox, "");
    EXPECT_TRUE(presenter->AcceptsDrop({txt, mot, scn}));
    presenter->WMDropFiles({txt, mot, scn});
    EXPECT_EQ(view->fileBox, mot);
    EXPECT_TRUE(view->startEnabled);
    presenter->WMDropFiles({txt});
    EXPECT_EQ(view->fileBox, mot);

    FakeMainView guidedView;
    MainPresenter guided(guidedView, guidedView.state, {}, "");
    guidedView.presenter = &guided;
    EXPECT_FALSE(guided.AcceptsDrop({scn}));
    guided.WMDropFiles({scn});
    EXPECT_EQ(guidedView.fileBox, "");
    EXPECT_TRUE(guidedView.boxes.empty());
}

// Manual mode: a cancelled dialog changes nothing and ends nothing; COM Port offers 115200.
TEST_F(MainPresenterTest, ManualModeDialogsLeaveTheWindowOpen) {
    const std::string firmware = Firmware("KLR880V_1.scn");
    view->fileAnswers = {std::nullopt, firmware};
    view->comPortAnswers = {false, true};
    Start({"-MAN"});
    view->Type("typed");
    presenter->Open1Click();
    EXPECT_EQ(view->fileRequests.at(0).fileName, "typed");
    presenter->Open1Click();
    EXPECT_EQ(view->fileBox, firmware);
    view->state.BitRate = 9600;
    presenter->Comm2Click();
    presenter->Comm2Click();
    EXPECT_EQ(view->comPortBitRates, std::vector<int>({115200, 115200}));
    EXPECT_EQ(view->state.PortNo, 7);
    presenter->GetFirmware1Click();
    ASSERT_EQ(view->urls.size(), 1u);
    EXPECT_TRUE(view->urls[0].ends_with("/rn_productsupport_downloads.cfm"));
    presenter->AboutClick();
    EXPECT_EQ(view->aboutBoxes, 1);
    EXPECT_FALSE(view->closed);
    EXPECT_FALSE(view->timerRunning);
    ExpectScriptUsedUp();
    presenter->Exit1Click();
    EXPECT_TRUE(view->closed);
}

// What the settings file keeps: the folder of the last file chosen in the dialog; a run in which
// nothing was chosen there keeps the folder it started with, whatever the file box held.
TEST_F(MainPresenterTest, SettingsKeepTheStartFolderUnlessAFileIsChosen) {
    const std::string firmware = Firmware("KLR880V_1.scn");
    std::filesystem::create_directory(dir.path() / "sub");
    const std::string other = dir.Write("sub/KTN42_2.scn", "S9030000FC\r\n");
    const std::string folder = FolderOf(firmware, "KLR880V_1.scn");
    const std::string otherFolder = FolderOf(other, "KTN42_2.scn");
    using Answers = std::deque<std::optional<std::string>>;
    const struct {
        const char *name;
        Answers answers; // one Open each
        std::string start, stored;
    } cases[] = {
        {"never opened", {}, "C:\\ダウンロード\\", "C:\\ダウンロード\\"},
        {"never opened, nothing stored before", {}, "/opt/ktr/", "/opt/ktr/"},
        {"cancelled", {std::nullopt}, "C:\\ダウンロード\\", "C:\\ダウンロード\\"},
        {"chosen", {firmware}, "C:\\ダウンロード\\", folder},
        {"chosen, then cancelled", {firmware, std::nullopt}, "/ini/", folder},
        {"chosen twice", {firmware, other}, "/ini/", otherFolder},
        {"chosen without a folder", {"KLR880V_1.scn"}, "/ini/", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view = std::make_unique<FakeMainView>();
        view->fileAnswers = c.answers;
        Start({"-MAN"}, c.start);
        // A typed, dropped or earlier file in the box is no choice made in the dialog.
        view->Type(other);
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            presenter->Open1Click();
        EXPECT_EQ(presenter->IniFolderToStore(), c.stored);
        ExpectScriptUsedUp();
    }
}

} // namespace
