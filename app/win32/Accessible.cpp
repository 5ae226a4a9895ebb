/*
 * Subclasses a window so that a screen reader's request for its client-area object gets a
 * FactsAccessible. That object wraps a fresh system object for the window and answers name, role,
 * state and default action from the facts, passing everything else to the system's object. The
 * facts live in one shared_ptr: the subclass holds a heap copy of it until WM_NCDESTROY, and each
 * wrapper holds its own copy. A reader still holding an object after the window is destroyed
 * therefore still reaches valid facts.
 */
#include "app/win32/Accessible.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>

namespace ktr::app::win32 {
namespace {

using Facts = std::shared_ptr<const AccessibleFacts>;
// Identifies this subclass, so that removing it leaves any other subclass on the same window in
// place.
constexpr UINT_PTR kSubclassId = 0x4B41; // this file's subclass among others on one window

// Only a VT_I4 CHILDID_SELF means the window itself. Any child ID, or any other variant type, goes
// to the system's object.
bool IsSelf(const VARIANT &child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The length is passed explicitly. On allocation failure the result is null, which callers turn
// into E_OUTOFMEMORY.
BSTR Text(const std::wstring &text) {
    return ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The system's object for the client area, with the facts in front of it. What the facts do
// not say, and whatever concerns the window's children, is the system's object's answer.
class FactsAccessible final : public IAccessible {
public:
    FactsAccessible(IAccessible *system, Facts facts) : system_(system), facts_(std::move(facts)) {}
    FactsAccessible(const FactsAccessible &) = delete;
    FactsAccessible &operator=(const FactsAccessible &) = delete;

    // IUnknown. The system's object also serves as its window and as a list of its children.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (!out) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) ||
            iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible *>(this);
            AddRef();
            return S_OK;
        }
        // Requests for other interfaces are answered by the system's object, which then hands out
        // its own interface and reference.
        return system_->QueryInterface(iid, out);
    }
    // The count starts at 1, the creator's reference.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        return system_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo **info) override {
        return system_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR *names, UINT count, LCID locale,
                                            DISPID *ids) override {
        return system_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                                     UINT *argument) override {
        return system_->Invoke(id, iid, locale, flags, params, result, exception, argument);
    }

    // IAccessible: what the facts say.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) override {
        // An empty name falls back to the system's name, which is the window's text.
        if (!IsSelf(child) || facts_->name.empty()) return system_->get_accName(child, name);
        if (!name) return E_POINTER;
        *name = Text(facts_->name);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *role) override {
        if (!IsSelf(child) || !facts_->role) return system_->get_accRole(child, role);
        if (!role) return E_POINTER;
        role->vt = VT_I4;
        role->lVal = facts_->role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *state) override {
        const HRESULT result = system_->get_accState(child, state);
        // Facts bits are OR'ed in only after the system succeeds with a VT_I4 state. For example,
        // the system's STATE_SYSTEM_FOCUSABLE plus a facts STATE_SYSTEM_LINKED yields both bits.
        if (SUCCEEDED(result) && IsSelf(child) && state->vt == VT_I4) state->lVal |= facts_->state;
        return result;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *action) override {
        // A default action is claimed only when act is set, and defaultAction is the text reported
        // for it.
        if (!IsSelf(child) || !facts_->act) return system_->get_accDefaultAction(child, action);
        if (!action) return E_POINTER;
        *action = Text(facts_->defaultAction);
        return *action ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (!IsSelf(child) || !facts_->act) return system_->accDoDefaultAction(child);
        facts_->act();
        return S_OK;
    }

    // IAccessible: the system's answers.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) override {
        return system_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG *count) override {
        return system_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch **object) override {
        return system_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *value) override {
        return system_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR *text) override {
        return system_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR *help) override {
        return system_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *file, VARIANT child, LONG *topic) override {
        return system_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR *keys) override {
        return system_->get_accKeyboardShortcut(child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *child) override {
        return system_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *children) override {
        return system_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG how, VARIANT child) override {
        return system_->accSelect(how, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG *left, LONG *top, LONG *width, LONG *height,
                                          VARIANT child) override {
        return system_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT *end) override {
        return system_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT *child) override {
        return system_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return system_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return system_->put_accValue(child, value);
    }

private:
    // The destructor is private, so only the final Release deletes the object. It gives back the
    // single system reference the object owns.
    ~FactsAccessible() { system_->Release(); }

    ULONG references_ = 1;
    IAccessible *system_; // owned: one reference
    Facts facts_;
};

LRESULT CALLBACK AnswerReaders(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) {
    auto *facts = reinterpret_cast<Facts *>(data);
    // OBJID_CLIENT is a negative LONG, so only the low 32 bits of lParam are read, as signed,
    // which also holds where LPARAM is 64 bits wide.
    if (message == WM_GETOBJECT && static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT) {
        IAccessible *system = nullptr;
        if (SUCCEEDED(::CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                                  reinterpret_cast<void **>(&system)))) {
            // The wrapper takes over the reference that CreateStdAccessibleObject returned.
            auto *object = new FactsAccessible(system, *facts);
            const LRESULT result = ::LresultFromObject(__uuidof(IAccessible), wParam, object);
            // LresultFromObject keeps its own reference, so releasing the creator's reference
            // leaves the result as the wrapper's only owner.
            object->Release(); // the result holds its own reference
            return result;
        }
    }
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, AnswerReaders, kSubclassId);
        // Only the heap shared_ptr goes here. Wrappers still held by readers keep the facts alive
        // through their own copies.
        delete facts;
    }
    // Every message other than a successful client-object request continues down the subclass
    // chain.
    return ::DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

void SetAccessibleFacts(HWND window, AccessibleFacts facts) {
    // The heap shared_ptr is the subclass's data, freed in AnswerReaders at WM_NCDESTROY, or right
    // here when subclassing fails.
    auto *data = new Facts(std::make_shared<const AccessibleFacts>(std::move(facts)));
    if (!::SetWindowSubclass(window, AnswerReaders, kSubclassId, reinterpret_cast<DWORD_PTR>(data)))
        delete data;
}

void SetAccessibleName(HWND window, std::wstring name, long role) {
    AccessibleFacts facts;
    facts.name = std::move(name);
    facts.role = role;
    SetAccessibleFacts(window, std::move(facts));
}

} // namespace ktr::app::win32
