#pragma once
// Files dragged onto the main window. The window's rule is asked as soon as they come over it,
// so that files it would not take show the no-drop cursor; dropped, they are handed on. A file
// is only read: the drop copies (or links), never moves, which would let the source delete it.
#include <windows.h>

#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

namespace ktr::app::win32 {

using DroppedFiles = std::vector<std::string>; // UTF-8 paths

class FileDropTarget final : public IDropTarget {
public:
    using Accepts = std::function<bool(const DroppedFiles &)>;
    using Take = std::function<void(const DroppedFiles &)>;

    // Made with one reference, which the maker releases. Neither function may throw.
    FileDropTarget(Accepts accepts, Take take);
    FileDropTarget(const FileDropTarget &) = delete;
    FileDropTarget &operator=(const FileDropTarget &) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *data, DWORD keys, POINTL at,
                                        DWORD *effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD *effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD keys, POINTL at,
                                   DWORD *effect) override;

private:
    ~FileDropTarget() = default;
    DWORD Effect(DWORD allowed) const;

    ULONG references_ = 1;
    Accepts accepts_;
    Take take_;
    bool accepted_ = false; // the files over the window now would be taken
};

// The files of a drop (the shell's file list), whole however long their names.
DroppedFiles FilesOf(HDROP drop);

// `window` takes files dragged onto it through a FileDropTarget until this is destroyed, which
// must be before the window is.
class DropTargetRegistration {
public:
    DropTargetRegistration(HWND window, FileDropTarget::Accepts accepts, FileDropTarget::Take take);
    ~DropTargetRegistration();
    DropTargetRegistration(const DropTargetRegistration &) = delete;
    DropTargetRegistration &operator=(const DropTargetRegistration &) = delete;

    // False when OLE is not there for this thread: the window must take WM_DROPFILES instead.
    bool Registered() const { return registered_; }

private:
    HWND window_;
    bool registered_ = false;
};

} // namespace ktr::app::win32
