// Files dragged onto the main window, through the drop target and the main window's own rule:
// what it would not take is refused while it is dragged, and a drop puts the firmware in the
// file box.
#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/FileDropTarget.h"
#include "base/win32/WideText.h"
#include "tests/presenters/FakeMainView.h"

namespace ktr::app::win32 {
namespace {

// What the shell hands over in a drag: the file list (CF_HDROP) of these names, or no list.
class DraggedData final : public IDataObject {
public:
    // Passing false for hasFileList makes QueryGetData, and with it GetData, refuse every format,
    // which stands for a drag that carries no file list at all.
    explicit DraggedData(std::vector<std::wstring> files, bool hasFileList = true)
        : files_(std::move(files)), hasFileList_(hasFileList) {}

    // Hands out this same object for IUnknown and IDataObject only, and sets the out pointer to
    // null for anything else.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDataObject)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants, so the object never deletes itself and must outlive every target
    // call that holds it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; } // lives on the test's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // Builds a fresh CF_HDROP block on each call: a DROPFILES header followed by the wide names,
    // each ending in a zero, then one more zero to end the list.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *format, STGMEDIUM *medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        std::wstring list;
        for (const std::wstring &file : files_)
            list += file + L'\0';
        list += L'\0';
        // For the single name L"a", the list is L"a\0\0", 3 wchar_t, so bytes is sizeof(DROPFILES)
        // + 6.
        const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
        // GMEM_ZEROINIT leaves the header's drop point and non-client flag at zero.
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        auto *head = static_cast<DROPFILES *>(::GlobalLock(memory));
        head->pFiles = sizeof(DROPFILES);
        head->fWide = TRUE;
        // head + 1 is the first byte after the header, which is the offset pFiles gives.
        std::memcpy(head + 1, list.data(), list.size() * sizeof(wchar_t));
        ::GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // A null pUnkForRelease gives ownership of the memory to the caller, who frees it through
        // ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    // Only a file list in global memory is offered, and only when the object was built with one.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *format) override {
        return hasFileList_ && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL)
                   ? S_OK
                   : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    std::vector<std::wstring> files_;
    bool hasFileList_;
};

// The main window's rule behind the target, as the window wires it.
struct MainWindowRule {
    // The view's presenter pointer is set back to this presenter, so the fake view and the
    // presenter can reach each other as in the window.
    explicit MainWindowRule(std::vector<std::string> arguments)
        : presenter(view, view.state, arguments, "") {
        view.presenter = &presenter;
    }
    // The lambdas capture this, so the rule must outlive the target; the caller owns the new
    // target and ends it with Release.
    FileDropTarget *Target() {
        return new FileDropTarget(
            [this](const DroppedFiles &files) { return presenter.AcceptsDrop(files); },
            [this](const DroppedFiles &files) { presenter.WMDropFiles(files); });
    }
    test::FakeMainView view;
    MainPresenter presenter;
};

// Every effect a source may allow; the target then picks the one it reports.
constexpr DWORD kAny = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

TEST(FileDropTarget, RefusesWhatIsNoFirmwareWhileDraggedAndDropsTheFirmwareIntoTheFileBox) {
    // allowed is what the source offers, effect is what DragEnter, DragOver and Drop must each
    // report, and fileBox is the view's file box after the drop. The cases expect copy when it is
    // allowed, link when only link is allowed, and no effect when only move is allowed.
    const struct {
        const char *what;
        std::vector<std::wstring> files;
        DWORD allowed, effect;
        std::string fileBox;
    } cases[] = {
        {"firmware", {L"Z:\\fw\\KLR880V.scn"}, kAny, DROPEFFECT_COPY, "Z:\\fw\\KLR880V.scn"},
        {"no firmware", {L"Z:\\fw\\notes.txt"}, kAny, DROPEFFECT_NONE, ""},
        {"the first firmware of several",
         {L"Z:\\a.txt", L"Z:\\fw\\MR-317V.MOT", L"Z:\\fw\\b.scn"},
         kAny,
         DROPEFFECT_COPY,
         "Z:\\fw\\MR-317V.MOT"},
        {"a name the code page cannot hold",
         {L"Z:\\\u30C0\u30A6\u30F3\u30ED\u30FC\u30C9\\Bob\u2019s.scn"},
         kAny,
         DROPEFFECT_COPY,
         "Z:\\\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89\\Bob\xE2\x80"
         "\x99s.scn"},
        {"a source that allows a move alone",
         {L"Z:\\fw\\KLR880V.scn"},
         DROPEFFECT_MOVE,
         DROPEFFECT_NONE,
         ""},
        {"a source that allows a link",
         {L"Z:\\fw\\KLR880V.scn"},
         DROPEFFECT_LINK,
         DROPEFFECT_LINK,
         "Z:\\fw\\KLR880V.scn"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rule and target for each case, so no file box or drag state carries over.
        MainWindowRule rule({"-MAN"});
        FileDropTarget *target = rule.Target();
        DraggedData data(c.files);
        // The effect goes in as the allowed set and comes out as the chosen one, so it is reset
        // before each call.
        DWORD effect = c.allowed;
        // S_OK is expected even when the drag is refused; the refusal shows only in the effect.
        ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, {10, 10}, &effect), S_OK);
        EXPECT_EQ(effect, c.effect) << "entering";
        effect = c.allowed;
        ASSERT_EQ(target->DragOver(MK_LBUTTON, {20, 20}, &effect), S_OK);
        EXPECT_EQ(effect, c.effect) << "moving over the window";
        effect = c.allowed;
        ASSERT_EQ(target->Drop(&data, 0, {20, 20}, &effect), S_OK);
        EXPECT_EQ(effect, c.effect) << "dropped";
        EXPECT_EQ(rule.view.fileBox, c.fileBox);
        EXPECT_TRUE(rule.view.unexpected.empty());
        // Drops the reference the target was created with; the target is not used after this.
        target->Release();
    }
}

TEST(FileDropTarget, RefusesDataWithoutFilesAndEverythingInGuidedMode) {
    {
        MainWindowRule manual({"-MAN"});
        FileDropTarget *target = manual.Target();
        // The file list is withheld, so even a firmware name is refused in manual mode.
        DraggedData text({L"Z:\\fw\\KLR880V.scn"}, false);
        DWORD effect = kAny;
        target->DragEnter(&text, MK_LBUTTON, {0, 0}, &effect);
        EXPECT_EQ(effect, DROPEFFECT_NONE);
        target->Release();
    }
    // With no arguments, both the drag and the drop are expected to be refused and the file box to
    // stay empty.
    MainWindowRule guided({});
    FileDropTarget *target = guided.Target();
    DraggedData firmware({L"Z:\\fw\\KLR880V.scn"});
    DWORD effect = kAny;
    target->DragEnter(&firmware, MK_LBUTTON, {0, 0}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    effect = kAny;
    target->Drop(&firmware, 0, {0, 0}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(guided.view.fileBox, "");
    target->Release();
}

// The window is the system's drop target while the registration lives, and no longer after.
TEST(DropTargetRegistration, HoldsTheWindowUntilItGoes) {
    // RegisterDragDrop needs OLE initialized on this thread.
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(window);
    MainWindowRule rule({"-MAN"});
    // A second target is used only to probe whether the window is taken: its registration fails
    // while another is held and succeeds once that one is gone.
    FileDropTarget *other = rule.Target();
    {
        DropTargetRegistration registration(
            window, [](const DroppedFiles &) { return true; }, [](const DroppedFiles &) {});
        EXPECT_TRUE(registration.Registered());
        EXPECT_EQ(::RegisterDragDrop(window, other), DRAGDROP_E_ALREADYREGISTERED);
    }
    // Success here shows that the registration's end revoked the window.
    EXPECT_EQ(::RegisterDragDrop(window, other), S_OK);
    ::RevokeDragDrop(window);
    // Released only after RevokeDragDrop, which drops the reference the registration held.
    other->Release();
    ::DestroyWindow(window);
    ::OleUninitialize();
}

} // namespace
} // namespace ktr::app::win32
