// The settings file's one key, the file-open dialog's folder: what is stored, the default, the
// file a first run in the per-user folder starts from, and a file that cannot be written. On
// Windows through the profile functions.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/IniFolder.h"
#include "app/MainPresenter.h"
#include "base/Exception.h"
#include "tests/presenters/FakeMainView.h"
#include "tests/update/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace ktr::app;
using ktr::testsupport::ReadFile;
using ktr::update::test::TestDir;

TEST(IniFolder, StoredFolderReadsBack) {
    TestDir dir;
    const std::string path = (dir.path() / "ktr_ldr.ini").string();
    EXPECT_EQ(ReadIniFolder(path, "/opt/ktr/"), "/opt/ktr/"); // nothing stored yet
    for (const char *folder : {"C:\\fw\\", "/home/u/fw/", "C:", "C:\\ダウンロード\\", ""}) {
        WriteIniFolder(path, folder);
        EXPECT_EQ(ReadIniFolder(path, "/opt/ktr/"), folder) << folder;
    }
#ifndef _WIN32 // the profile functions keep their own encoding
    EXPECT_EQ(ReadFile(path), "[FILE]\nINIFOLDER=\n");
#endif
}

// Whole runs: the folder read at the start, what the user does with the file-open dialog, and
// what the next run reads. The program's folder cannot be made read-only for root, so the places
// are given here as SettingsFilesFor gives them (tests/presenters/SettingsPathTest.cpp).
TEST(IniFolder, RunsKeepTheUsersFolder) {
    const std::string beside = "C:\\users\\root\\ダウンロード\\";
    const std::string perUser = "D:\\per-user\\";
    enum Place { Writable, ReadOnly, ReadOnlyWithPerUserFile, ReadOnlyNothingStored };
    enum Dialog { NeverRun, Cancelled, Chosen };
    const struct {
        Place place;
        Dialog dialog;
        std::string start; // the dialog's initial folder in this run
    } cases[] = {
        {Writable, NeverRun, beside},
        {Writable, Cancelled, beside},
        {Writable, Chosen, beside},
        {ReadOnly, NeverRun, beside},
        {ReadOnly, Cancelled, beside},
        {ReadOnly, Chosen, beside},
        {ReadOnlyWithPerUserFile, NeverRun, perUser},
        {ReadOnlyWithPerUserFile, Cancelled, perUser},
        {ReadOnlyWithPerUserFile, Chosen, perUser},
        {ReadOnlyNothingStored, NeverRun, "/opt/ktr/"},
        {ReadOnlyNothingStored, Chosen, "/opt/ktr/"},
    };
    for (const auto &c : cases) {
        const char *places[] = {"writable", "read-only", "read-only, per-user file", "nothing"};
        const char *dialogs[] = {"never run", "cancelled", "chosen"};
        SCOPED_TRACE(std::string(places[c.place]) + ", " + dialogs[c.dialog]);
        TestDir program, config;
        const SettingsFiles files =
            c.place == Writable ? SettingsFiles{(program.path() / "ktr_ldr.ini").string(), ""}
                                : SettingsFiles{(config.path() / "ktr_ldr.ini").string(),
                                                (program.path() / "ktr_ldr.ini").string()};
        if (c.place != ReadOnlyNothingStored)
            WriteIniFolder(files.besideProgram.empty() ? files.path : files.besideProgram, beside);
        if (c.place == ReadOnlyWithPerUserFile) WriteIniFolder(files.path, perUser);
        const std::string firmware = program.Write("KLR880V_1.scn", "S9030000FC\r\n");

        ktr::app::test::FakeMainView view;
        MainPresenter presenter(view, view.state, {"-MAN"}, ReadIniFolder(files, "/opt/ktr/"));
        view.presenter = &presenter;
        if (c.dialog != NeverRun) {
            view.fileAnswers = {c.dialog == Chosen ? std::optional(firmware) : std::nullopt};
            presenter.Open1Click();
            ASSERT_EQ(view.fileRequests.size(), 1u);
            EXPECT_EQ(view.fileRequests[0].initialFolder, c.start);
        }
        WriteIniFolder(files.path, presenter.IniFolderToStore());

        const std::string next =
            c.dialog == Chosen ? firmware.substr(0, firmware.rfind("KLR880V_1.scn")) : c.start;
        EXPECT_EQ(ReadIniFolder(files, "/opt/ktr/"), next);
        if (!files.besideProgram.empty() && c.place != ReadOnlyNothingStored) {
            EXPECT_EQ(ReadIniFolder(files.besideProgram, ""), beside); // never written there
        }
    }
}

TEST(IniFolder, UnwritableFileRaisesTheIniError) {
    TestDir dir;
    const std::string path = (dir.path() / "missing" / "ktr_ldr.ini").string();
    try {
        WriteIniFolder(path, "/home/u/fw/");
        FAIL() << "no exception";
    } catch (const ktr::Exception &e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + path);
    }
    EXPECT_EQ(dir.Snapshot().size(), 0u);
}

} // namespace
