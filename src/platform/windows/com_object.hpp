#pragma once
// IUnknown for a COM object of ours that implements one interface `I`: QueryInterface answers
// IUnknown and `Self::implemented_iid`; the object is made with new holding one reference and is
// deleted when the last one goes. Any thread (the count is atomic).
#include <windows.h>

#include <atomic>

namespace kelvaro::platform::windows_backend {

template <class Self, class I>
class ComObject : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Self::implemented_iid)) {
            *out = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }

protected:
    ComObject() = default;
    ~ComObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

}  // namespace kelvaro::platform::windows_backend
