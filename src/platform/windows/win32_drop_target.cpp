/*
 * Turns OLE drags over a view's window tree into web view events. One shared target serves the
 * registered windows: entering reads the file list and decides whether the drag counts, and the
 * later callbacks depend on that decision. Positions are converted to the view's client area
 * whichever window was hit. Registration can be repeated as child windows appear, and destruction
 * silences the target before revoking it.
 */
#include "platform/windows/win32_drop_target.hpp"

#include <ole2.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "platform/windows/com_object.hpp"
#include "platform/windows/text.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

// The full paths of the files a drag carries (its CF_HDROP list); none for any other drag.
std::vector<std::string> dragged_files(IDataObject* data) {
    std::vector<std::string> paths;
    if (!data) return paths;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return paths;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        auto drop = static_cast<HDROP>(medium.hGlobal);
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // The length excludes the terminator, so the buffer gets one more: C:\a.txt gives 8, a
            // buffer of 9, and a resize back to 8.
            const UINT length = DragQueryFileW(drop, i, nullptr, 0);
            if (length == 0) continue;
            std::wstring path(length + 1, L'\0');
            path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
            paths.push_back(narrow(path));
        }
    }
    // The drop handle belongs to the medium, so this comes after the paths are copied out.
    ReleaseStgMedium(&medium);
    return paths;
}

}  // namespace

class DropTargets::Target final : public ComObject<Target, IDropTarget> {
public:
    static constexpr const IID& implemented_iid = IID_IDropTarget;
    Target(HWND view, std::function<void(WebViewEvent)> on_event) : view_(view), on_event_(std::move(on_event)) {}

    // Called by ~DropTargets: a reference OLE still holds must not reach the application.
    void detach() { on_event_ = nullptr; }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
        paths_ = dragged_files(data);
        entered_ = !paths_.empty();
        if (entered_) report(WebViewEventKind::DragEnter, paths_, at);
        return answer(effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL at, DWORD* effect) override {
        if (entered_) report(WebViewEventKind::DragOver, {}, at);
        return answer(effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        // The exchange makes a leave without an accepted enter silent, and resets the state before
        // the handler runs.
        if (std::exchange(entered_, false)) report(WebViewEventKind::DragLeave, {}, std::nullopt);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
        if (!std::exchange(entered_, false)) return answer(effect);
        auto paths = dragged_files(data);
        // If the data yields no files this time, the list kept from DragEnter is reported instead.
        report(WebViewEventKind::DragDrop, paths.empty() ? std::move(paths_) : std::move(paths), at);
        paths_.clear();
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

private:
    HRESULT answer(DWORD* effect) const {
        // OLE reads the effect to pick the cursor and to learn whether a drop is accepted.
        if (effect) *effect = entered_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }

    void report(WebViewEventKind kind, std::vector<std::string> paths, std::optional<POINTL> at) {
        if (!on_event_) return;
        WebViewEvent event{kind};
        event.paths = std::move(paths);
        if (at) {
            POINT p{at->x, at->y};  // screen pixels
            // With the client area's corner at screen (100, 50), a pointer at (130, 90) becomes
            // (30, 40).
            ScreenToClient(view_, &p);
            event.x = p.x, event.y = p.y;
        }
        auto handler = on_event_;  // the handler may end this object's registrations
        handler(std::move(event));
    }

    HWND view_;
    std::function<void(WebViewEvent)> on_event_;
    bool entered_ = false;  // a drag with files is over the view
    std::vector<std::string> paths_;
};

DropTargets::DropTargets(HWND view, std::function<void(WebViewEvent)> on_event)
    : view_(view), target_(new Target(view, std::move(on_event))) {}

DropTargets::~DropTargets() {
    target_->detach();
    for (HWND hwnd : registered_)
        if (IsWindow(hwnd)) RevokeDragDrop(hwnd);
    target_->Release();
}

std::size_t DropTargets::register_windows() {
    // EnumChildWindows visits descendants but not the view itself, so the view is put in first.
    std::vector<HWND> windows{view_};
    EnumChildWindows(
        view_,
        [](HWND hwnd, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    // Destroyed windows leave the list first, so they are not counted and a reused handle value
    // can be registered again.
    std::erase_if(registered_, [](HWND hwnd) { return !IsWindow(hwnd); });
    const DWORD self = GetCurrentProcessId();
    for (HWND hwnd : windows) {
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner != self || std::ranges::find(registered_, hwnd) != registered_.end()) continue;
        // A window that refuses registration stays off the list: the destructor won't revoke
        // another's target, and the next call tries again.
        if (SUCCEEDED(RegisterDragDrop(hwnd, target_))) registered_.push_back(hwnd);
    }
    return registered_.size();
}

}  // namespace kelvaro::platform::windows_backend
