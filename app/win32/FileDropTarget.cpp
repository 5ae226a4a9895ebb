/*
 * An OLE drop target reads the shell's file list from the dragged data, asks the accepts function
 * when a drag enters, and gives the files to the take function when they are dropped. The accepted
 * flag set in DragEnter decides the effect reported by DragOver and Drop, and it is cleared on
 * leave and on drop. Reference counting follows COM: the object starts at one and deletes itself
 * at zero. DropTargetRegistration makes the target, registers it with the window and revokes it
 * when it is destroyed.
 */
#include "app/win32/FileDropTarget.h"

#include <shellapi.h>

#include "app/win32/WideText.h"

namespace ktr::app::win32 {
namespace {

// The dragged files, from the shell's file list in the data; none when it holds no such list.
DroppedFiles DraggedFiles(IDataObject *data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    // When the data holds no file list, GetData fails and the list is empty, so DragEnter refuses
    // the drag without asking accepts_.
    if (!data || FAILED(data->GetData(&format, &medium))) return {};
    DroppedFiles files;
    if (medium.tymed == TYMED_HGLOBAL) {
        if (auto drop = static_cast<HDROP>(::GlobalLock(medium.hGlobal))) {
            files = FilesOf(drop);
            ::GlobalUnlock(medium.hGlobal);
        }
    }
    ::ReleaseStgMedium(&medium);
    return files;
}

} // namespace

DroppedFiles FilesOf(HDROP drop) {
    DroppedFiles files;
    // An index of 0xFFFFFFFF asks for the number of files, not for a name.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The whole name, however long: a name cut at 260 characters would be another file.
        std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        // The first call gave the length without the terminator, and the buffer has one more slot
        // for it. The copy returns the characters written, so resizing drops the terminator: a
        // 10-character name gets a buffer of 11 and ends at 10.
        name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.push_back(Utf8(name));
    }
    return files;
}

FileDropTarget::FileDropTarget(Accepts accepts, Take take)
    : accepts_(std::move(accepts)), take_(std::move(take)) {}

HRESULT FileDropTarget::QueryInterface(REFIID iid, void **out) {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDropTarget)) {
        *out = static_cast<IDropTarget *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG FileDropTarget::AddRef() {
    return ++references_;
}

ULONG FileDropTarget::Release() {
    const ULONG left = --references_;
    // After delete the object must not be touched, so the count is returned from the local copy.
    if (left == 0) delete this;
    return left;
}

DWORD FileDropTarget::Effect(DWORD allowed) const {
    if (!accepted_) return DROPEFFECT_NONE;
    // Copy is preferred, then link. A source that offers only move gets none.
    if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
    if (allowed & DROPEFFECT_LINK) return DROPEFFECT_LINK;
    return DROPEFFECT_NONE;
}

HRESULT FileDropTarget::DragEnter(IDataObject *data, DWORD, POINTL, DWORD *effect) {
    if (!effect) return E_INVALIDARG;
    const DroppedFiles files = DraggedFiles(data);
    accepted_ = !files.empty() && accepts_(files);
    *effect = Effect(*effect);
    return S_OK;
}

HRESULT FileDropTarget::DragOver(DWORD, POINTL, DWORD *effect) {
    if (!effect) return E_INVALIDARG;
    *effect = Effect(*effect);
    return S_OK;
}

HRESULT FileDropTarget::DragLeave() {
    accepted_ = false;
    return S_OK;
}

HRESULT FileDropTarget::Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) {
    if (!effect) return E_INVALIDARG;
    *effect = Effect(*effect);
    accepted_ = false;
    // The files are read again from the dropped data rather than kept from DragEnter.
    if (*effect != DROPEFFECT_NONE) take_(DraggedFiles(data));
    return S_OK;
}

DropTargetRegistration::DropTargetRegistration(HWND window, FileDropTarget::Accepts accepts,
                                               FileDropTarget::Take take)
    : window_(window) {
    auto *target = new FileDropTarget(std::move(accepts), std::move(take));
    registered_ = SUCCEEDED(::RegisterDragDrop(window_, target)); // which holds its own reference
    // This leaves the reference taken by RegisterDragDrop as the only one. If registration failed,
    // this release deletes the target.
    target->Release();
}

DropTargetRegistration::~DropTargetRegistration() {
    if (registered_) ::RevokeDragDrop(window_);
}

} // namespace ktr::app::win32
