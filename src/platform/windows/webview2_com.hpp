#pragma once
// Small COM facilities for the web view backend: an owning interface pointer, handler objects made
// from lambdas, and failures as the system's text. Main thread only (the runtime calls handlers on
// the thread that created the web view).
#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/windows/com_object.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/webview2_api.hpp"

namespace kelvaro::platform::webview2 {

// Owns one reference to a COM object.
template <class T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller owns.
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static Ref share(T* p) {
        if (p) p->AddRef();
        return adopt(p);
    }
    Ref(const Ref& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ref() { reset(); }
    void reset() {
        if (auto* p = std::exchange(p_, nullptr)) p->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For an out-parameter: releases what is held first.
    T** put() {
        reset();
        return &p_;
    }
    // The object's interface U, or nothing when it has none.
    template <class U>
    Ref<U> as() const {
        Ref<U> u;
        if (p_) p_->QueryInterface(U::iid, reinterpret_cast<void**>(u.put()));
        return u;
    }

private:
    T* p_ = nullptr;
};

// "<the system's text> (0x%08X)" for a failed call.
inline std::string hresult_text(HRESULT hr) { return windows_backend::system_message(static_cast<unsigned long>(hr)); }

// An object implementing the handler interface `I` (its one method, Invoke, at slot 3) by calling `fn`.
template <class I, class Invoke>
struct HandlerOf;
template <class I, class... Args>
struct HandlerOf<I, HRESULT (STDMETHODCALLTYPE I::*)(Args...)> final
    : windows_backend::ComObject<HandlerOf<I, HRESULT (STDMETHODCALLTYPE I::*)(Args...)>, I> {
    static constexpr const IID& implemented_iid = I::iid;
    explicit HandlerOf(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_ ? fn_(args...) : S_OK; }

private:
    std::function<HRESULT(Args...)> fn_;
};

template <class I, class Fn>
Ref<I> make_handler(Fn fn) {
    using Handler = HandlerOf<I, decltype(&I::Invoke)>;
    return Ref<I>::adopt(new Handler(std::move(fn)));
}

// A string the callee allocated with CoTaskMemAlloc, as UTF-8; freed here.
inline std::string take_string(LPWSTR text) {
    std::string s = text ? windows_backend::narrow(text) : std::string();
    CoTaskMemFree(text);
    return s;
}

// A CoTaskMemAlloc copy of `text`, as the callers of our string getters expect (null for none).
inline LPWSTR co_string(const std::wstring* text) {
    if (!text) return nullptr;
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text->size() + 1) * sizeof(wchar_t)));
    if (copy) std::copy(text->c_str(), text->c_str() + text->size() + 1, copy);
    return copy;
}

}  // namespace kelvaro::platform::webview2
