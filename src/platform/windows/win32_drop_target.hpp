#pragma once
// OLE drop targets on a web view's windows: files dragged over them are reported as the web view's
// drag events; drags that carry no files are refused and not reported. Main thread only: OLE calls
// a target on the thread that registered it (OleInitialize must have run there).
#include <windows.h>

#include <functional>
#include <vector>

#include "platform/webview.hpp"

namespace kelvaro::platform::windows_backend {

class DropTargets {
public:
    // `on_event` hears DragEnter (paths, position), DragOver (position), DragDrop (paths, position)
    // and DragLeave; positions in physical pixels of `view`'s client area.
    DropTargets(HWND view, std::function<void(WebViewEvent)> on_event);
    ~DropTargets();  // revokes every registration; the target hears nothing more
    DropTargets(const DropTargets&) = delete;
    DropTargets& operator=(const DropTargets&) = delete;

    // Registers `view` and every window below it that this process owns, and that has no drop
    // target yet. Windows already registered by this object are skipped, so it may run again
    // after the engine adds windows. Answers how many windows carry this target.
    std::size_t register_windows();

private:
    class Target;
    HWND view_;
    Target* target_;  // a COM object: the registrations hold references to it
    std::vector<HWND> registered_;
};

}  // namespace kelvaro::platform::windows_backend
