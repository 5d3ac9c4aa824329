/*
 * Describes, at the level of vtables, how the program and the web view runtime call each other.
 * Control starts at an environment, which creates a controller asynchronously; the controller
 * places the view in a window and hands out the ICoreWebView2, from which settings, scripts,
 * messages and events are reached. Results and events come back through handler interfaces whose
 * single method, Invoke, the runtime calls. Newer abilities sit in separately numbered interfaces,
 * reached with QueryInterface. Strings returned through an LPWSTR pointer belong to the receiver,
 * which frees them with CoTaskMemFree.
 */
#pragma once
// Our declarations of the web view runtime's COM interfaces that this backend uses (and those the
// test runtime implements): IUnknown-based, `__stdcall` methods that all answer an HRESULT.
//
// Each interface is written once as a list of (slot, method, parameters); the same list makes the
// pure virtual methods and the compile-time checks below, so the vtable order cannot drift from
// the slot numbers: every interface's first slot follows its base's last, its slots run without a
// gap, and it holds nothing but its vtable pointer. Types the program never touches are only
// declared (they appear in parameters of methods it does not call).
#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

#include <initializer_list>

namespace kelvaro::platform::webview2 {

// Slot arithmetic for the checks.
template <class Interface>
inline constexpr int slot_end = -1;
// IUnknown takes slots 0 to 2 (QueryInterface, AddRef, Release), so interfaces derived directly
// from it start at 3. A base without a specialisation keeps the general value -1, which matches no
// first slot, so the check in KELVARO_COM_INTERFACE fails instead of accepting an unknown base.
template <>
inline constexpr int slot_end<::IUnknown> = 3;
// Counts up from `first`, its own copy, and compares each listed number with the count. With first
// 3, the list 3, 4, 5 passes; 3, 5 fails because 5 is compared with 4, and a repeated or swapped
// number fails in the same way. An empty list passes.
constexpr bool in_slot_order(int first, std::initializer_list<int> slots) {
    for (int slot : slots)
        if (slot != first++) return false;
    return true;
}

// Names one event registration: an add_ method fills it in and the matching remove_ method takes
// it back. The owner must keep it for as long as it may want to unregister. Note that add_ methods
// take a pointer while remove_ methods take the structure by value.
struct EventRegistrationToken {
    // Chosen by the runtime and meaningful only to it, so the program should store and return it
    // but not interpret it.
    INT64 value;
};
// The remove_ methods pass the structure by value, so its size is part of the calling convention:
// a different size would change how the argument is handed over and, with __stdcall on 32-bit x86,
// how much stack the callee removes.
static_assert(sizeof(EventRegistrationToken) == 8);

// Enumerations are 32-bit; only the values this backend uses are named.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int { COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0 };
// The underlying type must be unsigned here: 0xFFFFFFFF does not fit in an int, and an enumerator
// that does not fit its fixed underlying type is a compile error.
enum COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS : unsigned {
    // Every bit is set, so a filter added with this value leaves out no kind of source, including
    // kinds this header does not name.
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL = 0xFFFFFFFFu,
};
// get_ScrollBarStyle writes through a pointer to this type, so its size must match what the other
// side writes. The fixed underlying type guarantees that.
enum COREWEBVIEW2_SCROLLBAR_STYLE : int { COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT = 0 };
// Having no named values does not restrict what it can hold: with a fixed underlying type any int
// is valid. A status received from get_WebErrorStatus can therefore be stored, compared and
// printed as a number.
enum COREWEBVIEW2_WEB_ERROR_STATUS : int {};
// Needed to give MoveFocus, slot 12 of the controller, its true signature. A call would need a
// value added here or cast from an int.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : int {};
// Passed by value in CapturePreview, slot 30 of ICoreWebView2. Even for a method that is not
// called, the list entry must be there to hold the slot, and its parameter types must exist for
// that.
enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT : int {};
// Used by the two methods that ICoreWebView2Settings7 adds, in slots 33 and 34. They must stay
// declared because Settings8 and Settings9 continue the numbering after them.
enum COREWEBVIEW2_PDF_TOOLBAR_ITEMS : int {};
// These two are the enumerations that AddFilterWithSourceKinds passes by value. That call goes
// through a raw function pointer, where the compiler cannot compare the signature with any
// declared interface.
static_assert(sizeof(COREWEBVIEW2_WEB_RESOURCE_CONTEXT) == 4 &&
              sizeof(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) == 4);

// Named in parameters only.
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
// An incomplete type can be pointed to, but not derived from, called or released through. That is
// enough to spell the signature of CallDevToolsProtocolMethod and to pass a null pointer. Using
// such a type for real means giving it a method list and a KELVARO_COM_INTERFACE line first.
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
// Appears as an out-parameter, in slot 42 of ICoreWebView2. Since the type is incomplete, a
// pointer received there could not even be released without a cast to IUnknown.
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2DocumentTitleChangedEventHandler;
// Serves two events of the controller, GotFocus in slot 15 and LostFocus in slot 17. Each has its
// own token and its own remove_ method.
struct ICoreWebView2FocusChangedEventHandler;
struct ICoreWebView2HistoryChangedEventHandler;
struct ICoreWebView2MoveFocusRequestedEventHandler;
// Belongs to the environment, not to a view: slot 6 of ICoreWebView2Environment takes it.
struct ICoreWebView2NewBrowserVersionAvailableEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
// Unlike its neighbours, this one is defined further down, with Invoke in slot 3, so the program
// can derive from it and register it through slot 25 of ICoreWebView2.
struct ICoreWebView2ProcessFailedEventHandler;
// Stays incomplete, so an implementation of the process-failed handler learns that a process
// failed but cannot read details from the arguments.
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2SourceChangedEventHandler;
// Returned by slot 10 of the new-window arguments. That slot is the last in its list, yet it is
// still declared, so the list covers the whole interface.
struct ICoreWebView2WindowFeatures;
struct ICoreWebView2ZoomFactorChangedEventHandler;

// The types from here down to the next macros are all defined later. They are declared first
// because the method lists refer to one another in circles: the environment names the controller's
// handler, the handler names the controller, and the controller names ICoreWebView2.
struct ICoreWebView2;
// The string given to Invoke is the script's id. RemoveScriptToExecuteOnDocumentCreated, slot 28,
// needs that id, so a program that may remove the script must copy it during the call.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
// Carries a navigation id, as the starting and completed arguments do. The id is what ties the
// three events of one navigation together when several overlap.
struct ICoreWebView2ContentLoadingEventArgs;
struct ICoreWebView2ContentLoadingEventHandler;
// Stands for the view as a child of a window: bounds, visibility, zoom, focus and parent are set
// here, while the page itself is reached through the ICoreWebView2 from slot 25. Close, slot 24,
// ends the view and should come before the last reference is dropped.
struct ICoreWebView2Controller;
// CreateCoreWebView2Controller only starts the work; the controller arrives later in Invoke. Check
// errorCode before using result. By COM's rules the pointer is lent for the length of the call, so
// a handler that keeps it must call AddRef.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
// No method in this header takes this handler, because an environment is made by a function the
// runtime's loader exports, not by an interface. Its Invoke follows the same pattern as the
// controller's: an error code, then a result lent for the call.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
// Obtained with GetDeferral from the web-resource arguments (slot 6) or the new-window arguments
// (slot 9). Taking one keeps the event open after Invoke returns, so that the answer can be given
// later. Complete must then be called, or the request stays waiting.
struct ICoreWebView2Deferral;
struct ICoreWebView2Environment;
// Here the roles are reversed: the host implements the interface and the runtime calls it to read
// the options. A getter must therefore return its string in memory from CoTaskMemAlloc, since the
// caller frees it.
struct ICoreWebView2EnvironmentOptions;
// Despite its number it does not extend ICoreWebView2EnvironmentOptions. It derives from IUnknown
// and starts again at slot 3, so an options object that offers both needs a separate vtable for
// each and must return the matching pointer from QueryInterface.
struct ICoreWebView2EnvironmentOptions6;
// Independent of both other options interfaces, in the same way as number 6. The runtime asks for
// it with QueryInterface, and an object without it answers E_NOINTERFACE.
struct ICoreWebView2EnvironmentOptions8;
// The result string is the script's value written as JSON, so a script that yields the text abc
// arrives as "abc" with its quotation marks.
struct ICoreWebView2ExecuteScriptCompletedHandler;
// Walks over name and value pairs. Test get_HasCurrentHeader before the first GetCurrentHeader,
// since a collection may be empty; MoveNext then says through hasNext whether another header
// follows.
struct ICoreWebView2HttpHeadersCollectionIterator;
// Not interchangeable with the response headers, although the method names overlap: GetHeader is
// slot 3 here and slot 5 there, Contains slot 5 here and slot 4 there. A pointer cast from one to
// the other would call the wrong method.
struct ICoreWebView2HttpRequestHeaders;
// Offers AppendHeader where the request headers have SetHeader. Appending keeps earlier headers of
// the same name, which a response needs for names that may occur more than once.
struct ICoreWebView2HttpResponseHeaders;
// get_IsSuccess decides the outcome; the web error status explains a navigation that did not
// succeed.
struct ICoreWebView2NavigationCompletedEventArgs;
// Used for two events of ICoreWebView2: slot 15 reports the main page and slot 19 its frames.
// Invoke has the same parameters in both cases, so one object registered for both could not tell
// them apart by type.
struct ICoreWebView2NavigationCompletedEventHandler;
// put_Cancel, slot 8, stops the navigation, and it must be called before Invoke returns, because
// these arguments offer no deferral.
struct ICoreWebView2NavigationStartingEventArgs;
// Taken by slot 7 for the main page and by slot 17 for frames, so rules about where the view may
// go have to be registered on both if they are to cover frames.
struct ICoreWebView2NavigationStartingEventHandler;
// The pairs here run put before get: put_NewWindow is slot 4 and get_NewWindow slot 5, put_Handled
// slot 6 and get_Handled slot 7. Most other lists have get first, so do not reorder these to
// match: the order is the binary contract.
struct ICoreWebView2NewWindowRequestedEventArgs;
// Setting Handled without giving a new window keeps the runtime from opening a window of its own,
// which leaves the host free to deal with the address itself.
struct ICoreWebView2NewWindowRequestedEventHandler;
// The base of a chain that runs through ICoreWebView2Settings9. It fills slots 3 to 20, in pairs
// of a getter and a setter for each setting.
struct ICoreWebView2Settings;
// Each numbered settings interface derives from the one before and adds its methods after it, so
// this one begins at slot 21. A pointer to a later interface also serves as any earlier one, but
// not the reverse: going up the chain takes a QueryInterface.
struct ICoreWebView2Settings2;
struct ICoreWebView2Settings3;
// Adds four methods, slots 25 to 28, where the other numbered settings interfaces add two. That is
// why Settings5 starts at 29 and not at 27.
struct ICoreWebView2Settings4;
struct ICoreWebView2Settings5;
struct ICoreWebView2Settings6;
struct ICoreWebView2Settings7;
struct ICoreWebView2Settings8;
// The end of the chain, with slots 37 and 38. A runtime older than this interface answers
// E_NOINTERFACE for it, so a failed query should leave the earlier settings usable.
struct ICoreWebView2Settings9;
// get_WebMessageAsJson works for whatever value the page posted, while TryGetWebMessageAsString
// fails unless that value was a string. get_Source gives the address of the document that posted
// it, which is what a host should check before acting on the message.
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebMessageReceivedEventHandler;
// The body is an IStream, which is read from its current position and may be absent, so test the
// pointer that get_Content returns before reading.
struct ICoreWebView2WebResourceRequest;
// Giving put_Response a response answers the request in place of the network; leaving it unset
// lets the request go on as usual. To answer after Invoke has returned, take a deferral first.
struct ICoreWebView2WebResourceRequestedEventArgs;
// Registering this handler is not enough: the event is raised only for requests that match a
// filter, added through slot 57 of ICoreWebView2 or through the call with source kinds at the end
// of this header.
struct ICoreWebView2WebResourceRequestedEventHandler;
// Not implemented by the host: CreateWebResourceResponse, slot 4 of the environment, makes one
// from a stream, a status, a reason phrase and header text. Code that answers requests therefore
// needs access to the environment as well as the view.
struct ICoreWebView2WebResourceResponse;
// This event has nothing to tell beyond having happened, so its Invoke receives a plain IUnknown
// where other handlers receive an arguments interface.
struct ICoreWebView2WindowCloseRequestedEventHandler;

// Turns one list entry into a pure virtual method and leaves the slot number out. `params` brings
// its own parentheses, so M(31, Reload, ()) becomes a method Reload () = 0, and a parameter list
// with commas still counts as one macro argument.
#define KELVARO_COM_PURE(slot, name, params) virtual HRESULT STDMETHODCALLTYPE name params = 0;
// Turns the same entry into its number and a comma, so a whole list becomes "3, 4, 5,". The comma
// after the last number is allowed inside braces, which is where the lists are expanded.
#define KELVARO_COM_SLOT(slot, name, params) slot,
// Needs the KELVARO_<Name>_METHODS list defined first, and a Base that is IUnknown or was itself
// made by this macro. The numbers after `first` are the IID. slot_end is first plus the length of
// the list: two methods from slot 3 give 5. The checks compare the numbers as written; the real
// vtable order follows from the order of declaration, so a list must stay in slot order. Do not
// add a virtual destructor or a data member: the first would take vtable slots, the second fails
// the size check.
#define KELVARO_COM_INTERFACE(Name, Base, first, ...)                                                 \
    struct Name : Base {                                                                              \
        static constexpr IID iid{__VA_ARGS__};                                                        \
        KELVARO_##Name##_METHODS(KELVARO_COM_PURE)                                                    \
    };                                                                                                \
    template <>                                                                                       \
    inline constexpr int slot_end<Name> =                                                             \
        first + int(std::initializer_list<int>{KELVARO_##Name##_METHODS(KELVARO_COM_SLOT)}.size());   \
    static_assert(first == slot_end<Base>, #Name ": its first slot does not follow its base's last"); \
    static_assert(in_slot_order(first, {KELVARO_##Name##_METHODS(KELVARO_COM_SLOT)}),                 \
                  #Name ": methods out of slot order");                                               \
    static_assert(sizeof(Name) == sizeof(void*), #Name ": an interface holds only its vtable pointer");

// Eight entries, slots 3 to 10, so slot_end becomes 11. The macro's name matters:
// KELVARO_COM_INTERFACE builds it by pasting the interface's name between KELVARO_ and _METHODS. A
// getter and its setter are separate entries, and removing one shifts those after it, which the
// slot check then reports.
#define KELVARO_ICoreWebView2EnvironmentOptions_METHODS(M)           \
    M(3, get_AdditionalBrowserArguments, (LPWSTR * value))           \
    M(4, put_AdditionalBrowserArguments, (LPCWSTR value))            \
    M(5, get_Language, (LPWSTR * value))                             \
    M(6, put_Language, (LPCWSTR value))                              \
    M(7, get_TargetCompatibleBrowserVersion, (LPWSTR * value))       \
    M(8, put_TargetCompatibleBrowserVersion, (LPCWSTR value))        \
    M(9, get_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL * allow)) \
    M(10, put_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL allow))
// The first three numbers after the slot fill the IID's three leading fields and the remaining
// eight its byte array. No compile-time check covers them: a mistyped digit still builds and shows
// up only when QueryInterface answers E_NOINTERFACE or an object fails to recognise its own
// interface.
KELVARO_COM_INTERFACE(ICoreWebView2EnvironmentOptions, ::IUnknown, 3, 0x2fde08a8, 0x1e9a, 0x4766, 0x8c, 0x05, 0x95,
                      0xa9, 0xce, 0xb9, 0xd1, 0xc5)

#define KELVARO_ICoreWebView2EnvironmentOptions6_METHODS(M) \
    M(3, get_AreBrowserExtensionsEnabled, (BOOL * value))   \
    M(4, put_AreBrowserExtensionsEnabled, (BOOL value))
KELVARO_COM_INTERFACE(ICoreWebView2EnvironmentOptions6, ::IUnknown, 3, 0x57d29cc3, 0xc84f, 0x42a0, 0xb0, 0xe2, 0xef,
                      0xfb, 0xd5, 0xe1, 0x79, 0xde)

#define KELVARO_ICoreWebView2EnvironmentOptions8_METHODS(M)          \
    M(3, get_ScrollBarStyle, (COREWEBVIEW2_SCROLLBAR_STYLE * value)) \
    M(4, put_ScrollBarStyle, (COREWEBVIEW2_SCROLLBAR_STYLE value))
KELVARO_COM_INTERFACE(ICoreWebView2EnvironmentOptions8, ::IUnknown, 3, 0x7c7ecf51, 0xe918, 0x5caf, 0x85, 0x3c, 0xe9,
                      0xa2, 0xbc, 0xc2, 0x77, 0x75)

#define KELVARO_ICoreWebView2Environment_METHODS(M)                                                         \
    M(3, CreateCoreWebView2Controller,                                                                      \
      (HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler * handler))             \
    M(4, CreateWebResourceResponse,                                                                         \
      (IStream * content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,                            \
       ICoreWebView2WebResourceResponse** response))                                                        \
    M(5, get_BrowserVersionString, (LPWSTR * versionInfo))                                                  \
    M(6, add_NewBrowserVersionAvailable,                                                                    \
      (ICoreWebView2NewBrowserVersionAvailableEventHandler * eventHandler, EventRegistrationToken * token)) \
    M(7, remove_NewBrowserVersionAvailable, (EventRegistrationToken token))
KELVARO_COM_INTERFACE(ICoreWebView2Environment, ::IUnknown, 3, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f,
                      0x46, 0xa1, 0xfc)

#define KELVARO_ICoreWebView2Controller_METHODS(M)                                                               \
    M(3, get_IsVisible, (BOOL * isVisible))                                                                      \
    M(4, put_IsVisible, (BOOL isVisible))                                                                        \
    M(5, get_Bounds, (RECT * bounds))                                                                            \
    M(6, put_Bounds, (RECT bounds))                                                                              \
    M(7, get_ZoomFactor, (double* zoomFactor))                                                                   \
    M(8, put_ZoomFactor, (double zoomFactor))                                                                    \
    M(9, add_ZoomFactorChanged,                                                                                  \
      (ICoreWebView2ZoomFactorChangedEventHandler * eventHandler, EventRegistrationToken * token))               \
    M(10, remove_ZoomFactorChanged, (EventRegistrationToken token))                                              \
    M(11, SetBoundsAndZoomFactor, (RECT bounds, double zoomFactor))                                              \
    M(12, MoveFocus, (COREWEBVIEW2_MOVE_FOCUS_REASON reason))                                                    \
    M(13, add_MoveFocusRequested,                                                                                \
      (ICoreWebView2MoveFocusRequestedEventHandler * eventHandler, EventRegistrationToken * token))              \
    M(14, remove_MoveFocusRequested, (EventRegistrationToken token))                                             \
    M(15, add_GotFocus, (ICoreWebView2FocusChangedEventHandler * eventHandler, EventRegistrationToken * token))  \
    M(16, remove_GotFocus, (EventRegistrationToken token))                                                       \
    M(17, add_LostFocus, (ICoreWebView2FocusChangedEventHandler * eventHandler, EventRegistrationToken * token)) \
    M(18, remove_LostFocus, (EventRegistrationToken token))                                                      \
    M(19, add_AcceleratorKeyPressed,                                                                             \
      (ICoreWebView2AcceleratorKeyPressedEventHandler * eventHandler, EventRegistrationToken * token))           \
    M(20, remove_AcceleratorKeyPressed, (EventRegistrationToken token))                                          \
    M(21, get_ParentWindow, (HWND * parentWindow))                                                               \
    M(22, put_ParentWindow, (HWND parentWindow))                                                                 \
    M(23, NotifyParentWindowPositionChanged, ())                                                                 \
    M(24, Close, ())                                                                                             \
    M(25, get_CoreWebView2, (ICoreWebView2 * *coreWebView2))
KELVARO_COM_INTERFACE(ICoreWebView2Controller, ::IUnknown, 3, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5,
                      0x60, 0x33, 0x4f)

#define KELVARO_ICoreWebView2_METHODS(M)                                                                               \
    M(3, get_Settings, (ICoreWebView2Settings * *settings))                                                            \
    M(4, get_Source, (LPWSTR * uri))                                                                                   \
    M(5, Navigate, (LPCWSTR uri))                                                                                      \
    M(6, NavigateToString, (LPCWSTR htmlContent))                                                                      \
    M(7, add_NavigationStarting,                                                                                       \
      (ICoreWebView2NavigationStartingEventHandler * eventHandler, EventRegistrationToken * token))                    \
    M(8, remove_NavigationStarting, (EventRegistrationToken token))                                                    \
    M(9, add_ContentLoading, (ICoreWebView2ContentLoadingEventHandler * eventHandler, EventRegistrationToken * token)) \
    M(10, remove_ContentLoading, (EventRegistrationToken token))                                                       \
    M(11, add_SourceChanged, (ICoreWebView2SourceChangedEventHandler * eventHandler, EventRegistrationToken * token))  \
    M(12, remove_SourceChanged, (EventRegistrationToken token))                                                        \
    M(13, add_HistoryChanged,                                                                                          \
      (ICoreWebView2HistoryChangedEventHandler * eventHandler, EventRegistrationToken * token))                        \
    M(14, remove_HistoryChanged, (EventRegistrationToken token))                                                       \
    M(15, add_NavigationCompleted,                                                                                     \
      (ICoreWebView2NavigationCompletedEventHandler * eventHandler, EventRegistrationToken * token))                   \
    M(16, remove_NavigationCompleted, (EventRegistrationToken token))                                                  \
    M(17, add_FrameNavigationStarting,                                                                                 \
      (ICoreWebView2NavigationStartingEventHandler * eventHandler, EventRegistrationToken * token))                    \
    M(18, remove_FrameNavigationStarting, (EventRegistrationToken token))                                              \
    M(19, add_FrameNavigationCompleted,                                                                                \
      (ICoreWebView2NavigationCompletedEventHandler * eventHandler, EventRegistrationToken * token))                   \
    M(20, remove_FrameNavigationCompleted, (EventRegistrationToken token))                                             \
    M(21, add_ScriptDialogOpening,                                                                                     \
      (ICoreWebView2ScriptDialogOpeningEventHandler * eventHandler, EventRegistrationToken * token))                   \
    M(22, remove_ScriptDialogOpening, (EventRegistrationToken token))                                                  \
    M(23, add_PermissionRequested,                                                                                     \
      (ICoreWebView2PermissionRequestedEventHandler * eventHandler, EventRegistrationToken * token))                   \
    M(24, remove_PermissionRequested, (EventRegistrationToken token))                                                  \
    M(25, add_ProcessFailed, (ICoreWebView2ProcessFailedEventHandler * eventHandler, EventRegistrationToken * token))  \
    M(26, remove_ProcessFailed, (EventRegistrationToken token))                                                        \
    M(27, AddScriptToExecuteOnDocumentCreated,                                                                         \
      (LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler * handler))                \
    M(28, RemoveScriptToExecuteOnDocumentCreated, (LPCWSTR id))                                                        \
    M(29, ExecuteScript, (LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler * handler))                   \
    M(30, CapturePreview,                                                                                              \
      (COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream * imageStream,                                   \
       ICoreWebView2CapturePreviewCompletedHandler * handler))                                                         \
    M(31, Reload, ())                                                                                                  \
    M(32, PostWebMessageAsJson, (LPCWSTR webMessageAsJson))                                                            \
    M(33, PostWebMessageAsString, (LPCWSTR webMessageAsString))                                                        \
    M(34, add_WebMessageReceived,                                                                                      \
      (ICoreWebView2WebMessageReceivedEventHandler * handler, EventRegistrationToken * token))                         \
    M(35, remove_WebMessageReceived, (EventRegistrationToken token))                                                   \
    M(36, CallDevToolsProtocolMethod,                                                                                  \
      (LPCWSTR methodName, LPCWSTR parametersAsJson,                                                                   \
       ICoreWebView2CallDevToolsProtocolMethodCompletedHandler * handler))                                             \
    M(37, get_BrowserProcessId, (UINT32 * value))                                                                      \
    M(38, get_CanGoBack, (BOOL * canGoBack))                                                                           \
    M(39, get_CanGoForward, (BOOL * canGoForward))                                                                     \
    M(40, GoBack, ())                                                                                                  \
    M(41, GoForward, ())                                                                                               \
    M(42, GetDevToolsProtocolEventReceiver,                                                                            \
      (LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver * *receiver))                                     \
    M(43, Stop, ())                                                                                                    \
    M(44, add_NewWindowRequested,                                                                                      \
      (ICoreWebView2NewWindowRequestedEventHandler * eventHandler, EventRegistrationToken * token))                    \
    M(45, remove_NewWindowRequested, (EventRegistrationToken token))                                                   \
    M(46, add_DocumentTitleChanged,                                                                                    \
      (ICoreWebView2DocumentTitleChangedEventHandler * eventHandler, EventRegistrationToken * token))                  \
    M(47, remove_DocumentTitleChanged, (EventRegistrationToken token))                                                 \
    M(48, get_DocumentTitle, (LPWSTR * title))                                                                         \
    M(49, AddHostObjectToScript, (LPCWSTR name, VARIANT * object))                                                     \
    M(50, RemoveHostObjectFromScript, (LPCWSTR name))                                                                  \
    M(51, OpenDevToolsWindow, ())                                                                                      \
    M(52, add_ContainsFullScreenElementChanged,                                                                        \
      (ICoreWebView2ContainsFullScreenElementChangedEventHandler * eventHandler, EventRegistrationToken * token))      \
    M(53, remove_ContainsFullScreenElementChanged, (EventRegistrationToken token))                                     \
    M(54, get_ContainsFullScreenElement, (BOOL * containsFullScreenElement))                                           \
    M(55, add_WebResourceRequested,                                                                                    \
      (ICoreWebView2WebResourceRequestedEventHandler * eventHandler, EventRegistrationToken * token))                  \
    M(56, remove_WebResourceRequested, (EventRegistrationToken token))                                                 \
    M(57, AddWebResourceRequestedFilter, (LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext))             \
    M(58, RemoveWebResourceRequestedFilter, (LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext))          \
    M(59, add_WindowCloseRequested,                                                                                    \
      (ICoreWebView2WindowCloseRequestedEventHandler * eventHandler, EventRegistrationToken * token))                  \
    M(60, remove_WindowCloseRequested, (EventRegistrationToken token))
KELVARO_COM_INTERFACE(ICoreWebView2, ::IUnknown, 3, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93,
                      0x77, 0x5e)

#define KELVARO_ICoreWebView2Settings_METHODS(M)                                      \
    M(3, get_IsScriptEnabled, (BOOL * isScriptEnabled))                               \
    M(4, put_IsScriptEnabled, (BOOL isScriptEnabled))                                 \
    M(5, get_IsWebMessageEnabled, (BOOL * isWebMessageEnabled))                       \
    M(6, put_IsWebMessageEnabled, (BOOL isWebMessageEnabled))                         \
    M(7, get_AreDefaultScriptDialogsEnabled, (BOOL * areDefaultScriptDialogsEnabled)) \
    M(8, put_AreDefaultScriptDialogsEnabled, (BOOL areDefaultScriptDialogsEnabled))   \
    M(9, get_IsStatusBarEnabled, (BOOL * isStatusBarEnabled))                         \
    M(10, put_IsStatusBarEnabled, (BOOL isStatusBarEnabled))                          \
    M(11, get_AreDevToolsEnabled, (BOOL * areDevToolsEnabled))                        \
    M(12, put_AreDevToolsEnabled, (BOOL areDevToolsEnabled))                          \
    M(13, get_AreDefaultContextMenusEnabled, (BOOL * enabled))                        \
    M(14, put_AreDefaultContextMenusEnabled, (BOOL enabled))                          \
    M(15, get_AreHostObjectsAllowed, (BOOL * allowed))                                \
    M(16, put_AreHostObjectsAllowed, (BOOL allowed))                                  \
    M(17, get_IsZoomControlEnabled, (BOOL * enabled))                                 \
    M(18, put_IsZoomControlEnabled, (BOOL enabled))                                   \
    M(19, get_IsBuiltInErrorPageEnabled, (BOOL * enabled))                            \
    M(20, put_IsBuiltInErrorPageEnabled, (BOOL enabled))
KELVARO_COM_INTERFACE(ICoreWebView2Settings, ::IUnknown, 3, 0xe562e4f0, 0xd7fa, 0x43ac, 0x8d, 0x71, 0xc0, 0x51, 0x50,
                      0x49, 0x9f, 0x00)

#define KELVARO_ICoreWebView2Settings2_METHODS(M) \
    M(21, get_UserAgent, (LPWSTR * value))        \
    M(22, put_UserAgent, (LPCWSTR value))
KELVARO_COM_INTERFACE(ICoreWebView2Settings2, ICoreWebView2Settings, 21, 0xee9a0f68, 0xf46c, 0x4e32, 0xac, 0x23, 0xef,
                      0x8c, 0xac, 0x22, 0x4d, 0x2a)

#define KELVARO_ICoreWebView2Settings3_METHODS(M)               \
    M(23, get_AreBrowserAcceleratorKeysEnabled, (BOOL * value)) \
    M(24, put_AreBrowserAcceleratorKeysEnabled, (BOOL value))
KELVARO_COM_INTERFACE(ICoreWebView2Settings3, ICoreWebView2Settings2, 23, 0xfdb5ab74, 0xaf33, 0x4854, 0x84, 0xf0, 0x0a,
                      0x63, 0x1d, 0xeb, 0x5e, 0xba)

#define KELVARO_ICoreWebView2Settings4_METHODS(M)        \
    M(25, get_IsPasswordAutosaveEnabled, (BOOL * value)) \
    M(26, put_IsPasswordAutosaveEnabled, (BOOL value))   \
    M(27, get_IsGeneralAutofillEnabled, (BOOL * value))  \
    M(28, put_IsGeneralAutofillEnabled, (BOOL value))
KELVARO_COM_INTERFACE(ICoreWebView2Settings4, ICoreWebView2Settings3, 25, 0xcb56846c, 0x4168, 0x4d53, 0xb0, 0x4f, 0x03,
                      0xb6, 0xd6, 0x79, 0x6f, 0xf2)

#define KELVARO_ICoreWebView2Settings5_METHODS(M) \
    M(29, get_IsPinchZoomEnabled, (BOOL * value)) \
    M(30, put_IsPinchZoomEnabled, (BOOL value))
KELVARO_COM_INTERFACE(ICoreWebView2Settings5, ICoreWebView2Settings4, 29, 0x183e7052, 0x1d03, 0x43a0, 0xab, 0x99, 0x98,
                      0xe0, 0x43, 0xb6, 0x6b, 0x39)

#define KELVARO_ICoreWebView2Settings6_METHODS(M)       \
    M(31, get_IsSwipeNavigationEnabled, (BOOL * value)) \
    M(32, put_IsSwipeNavigationEnabled, (BOOL value))
KELVARO_COM_INTERFACE(ICoreWebView2Settings6, ICoreWebView2Settings5, 31, 0x11cb3acd, 0x9bc8, 0x43b8, 0x83, 0xbf, 0xf4,
                      0x07, 0x53, 0x71, 0x4f, 0x87)

#define KELVARO_ICoreWebView2Settings7_METHODS(M)                              \
    M(33, get_HiddenPdfToolbarItems, (COREWEBVIEW2_PDF_TOOLBAR_ITEMS * value)) \
    M(34, put_HiddenPdfToolbarItems, (COREWEBVIEW2_PDF_TOOLBAR_ITEMS value))
KELVARO_COM_INTERFACE(ICoreWebView2Settings7, ICoreWebView2Settings6, 33, 0x488dc902, 0x35ef, 0x42d2, 0xbc, 0x7d, 0x94,
                      0xb6, 0x5c, 0x4b, 0xc4, 0x9c)

#define KELVARO_ICoreWebView2Settings8_METHODS(M)           \
    M(35, get_IsReputationCheckingRequired, (BOOL * value)) \
    M(36, put_IsReputationCheckingRequired, (BOOL value))
KELVARO_COM_INTERFACE(ICoreWebView2Settings8, ICoreWebView2Settings7, 35, 0x9e6b0e8f, 0x86ad, 0x4e81, 0x81, 0x47, 0xa9,
                      0xb5, 0xed, 0xb6, 0x86, 0x50)

#define KELVARO_ICoreWebView2Settings9_METHODS(M)              \
    M(37, get_IsNonClientRegionSupportEnabled, (BOOL * value)) \
    M(38, put_IsNonClientRegionSupportEnabled, (BOOL value))
KELVARO_COM_INTERFACE(ICoreWebView2Settings9, ICoreWebView2Settings8, 37, 0x0528a73b, 0xe92d, 0x49f4, 0x92, 0x7a, 0xe5,
                      0x47, 0xdd, 0xda, 0xa3, 0x7d)

#define KELVARO_ICoreWebView2WebMessageReceivedEventArgs_METHODS(M) \
    M(3, get_Source, (LPWSTR * value))                              \
    M(4, get_WebMessageAsJson, (LPWSTR * value))                    \
    M(5, TryGetWebMessageAsString, (LPWSTR * value))
KELVARO_COM_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs, ::IUnknown, 3, 0x0f99a40c, 0xe962, 0x4207, 0x9e, 0x92,
                      0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49)

#define KELVARO_ICoreWebView2WebResourceRequestedEventArgs_METHODS(M)  \
    M(3, get_Request, (ICoreWebView2WebResourceRequest * *request))    \
    M(4, get_Response, (ICoreWebView2WebResourceResponse * *response)) \
    M(5, put_Response, (ICoreWebView2WebResourceResponse * response))  \
    M(6, GetDeferral, (ICoreWebView2Deferral * *deferral))             \
    M(7, get_ResourceContext, (COREWEBVIEW2_WEB_RESOURCE_CONTEXT * context))
KELVARO_COM_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs, ::IUnknown, 3, 0x453e667f, 0x12c7, 0x49d4, 0xbe, 0x6d,
                      0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a)

#define KELVARO_ICoreWebView2WebResourceRequest_METHODS(M) \
    M(3, get_Uri, (LPWSTR * uri))                          \
    M(4, put_Uri, (LPCWSTR uri))                           \
    M(5, get_Method, (LPWSTR * method))                    \
    M(6, put_Method, (LPCWSTR method))                     \
    M(7, get_Content, (IStream * *content))                \
    M(8, put_Content, (IStream * content))                 \
    M(9, get_Headers, (ICoreWebView2HttpRequestHeaders * *headers))
KELVARO_COM_INTERFACE(ICoreWebView2WebResourceRequest, ::IUnknown, 3, 0x97055cd4, 0x512c, 0x4264, 0x8b, 0x5f, 0xe3,
                      0xf4, 0x46, 0xce, 0xa6, 0xa5)

#define KELVARO_ICoreWebView2WebResourceResponse_METHODS(M)          \
    M(3, get_Content, (IStream * *content))                          \
    M(4, put_Content, (IStream * content))                           \
    M(5, get_Headers, (ICoreWebView2HttpResponseHeaders * *headers)) \
    M(6, get_StatusCode, (int* statusCode))                          \
    M(7, put_StatusCode, (int statusCode))                           \
    M(8, get_ReasonPhrase, (LPWSTR * reasonPhrase))                  \
    M(9, put_ReasonPhrase, (LPCWSTR reasonPhrase))
KELVARO_COM_INTERFACE(ICoreWebView2WebResourceResponse, ::IUnknown, 3, 0xaafcc94f, 0xfa27, 0x48fd, 0x97, 0xdf, 0x83,
                      0x0e, 0xf7, 0x5a, 0xae, 0xc9)

#define KELVARO_ICoreWebView2HttpRequestHeaders_METHODS(M)                                \
    M(3, GetHeader, (LPCWSTR name, LPWSTR * value))                                       \
    M(4, GetHeaders, (LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator * *value)) \
    M(5, Contains, (LPCWSTR name, BOOL * value))                                          \
    M(6, SetHeader, (LPCWSTR name, LPCWSTR value))                                        \
    M(7, RemoveHeader, (LPCWSTR name))                                                    \
    M(8, GetIterator, (ICoreWebView2HttpHeadersCollectionIterator * *value))
KELVARO_COM_INTERFACE(ICoreWebView2HttpRequestHeaders, ::IUnknown, 3, 0xe86cac0e, 0x5523, 0x465c, 0xb5, 0x36, 0x8f,
                      0xb9, 0xfc, 0x8c, 0x8c, 0x60)

#define KELVARO_ICoreWebView2HttpResponseHeaders_METHODS(M)                               \
    M(3, AppendHeader, (LPCWSTR name, LPCWSTR value))                                     \
    M(4, Contains, (LPCWSTR name, BOOL * value))                                          \
    M(5, GetHeader, (LPCWSTR name, LPWSTR * value))                                       \
    M(6, GetHeaders, (LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator * *value)) \
    M(7, GetIterator, (ICoreWebView2HttpHeadersCollectionIterator * *value))
KELVARO_COM_INTERFACE(ICoreWebView2HttpResponseHeaders, ::IUnknown, 3, 0x03c5ff5a, 0x9b45, 0x4a88, 0x88, 0x1c, 0x89,
                      0xa9, 0xf3, 0x28, 0x61, 0x9c)

#define KELVARO_ICoreWebView2HttpHeadersCollectionIterator_METHODS(M) \
    M(3, GetCurrentHeader, (LPWSTR * name, LPWSTR * value))           \
    M(4, get_HasCurrentHeader, (BOOL * hasCurrent))                   \
    M(5, MoveNext, (BOOL * hasNext))
KELVARO_COM_INTERFACE(ICoreWebView2HttpHeadersCollectionIterator, ::IUnknown, 3, 0x0702fc30, 0xf43b, 0x47bb, 0xab, 0x52,
                      0xa4, 0x2c, 0xb5, 0x52, 0xad, 0x9f)

#define KELVARO_ICoreWebView2Deferral_METHODS(M) M(3, Complete, ())
KELVARO_COM_INTERFACE(ICoreWebView2Deferral, ::IUnknown, 3, 0xc10e7f7b, 0xb585, 0x46f0, 0xa6, 0x23, 0x8b, 0xef, 0xbf,
                      0x3e, 0x4e, 0xe0)

#define KELVARO_ICoreWebView2NavigationStartingEventArgs_METHODS(M)               \
    M(3, get_Uri, (LPWSTR * uri))                                                 \
    M(4, get_IsUserInitiated, (BOOL * isUserInitiated))                           \
    M(5, get_IsRedirected, (BOOL * isRedirected))                                 \
    M(6, get_RequestHeaders, (ICoreWebView2HttpRequestHeaders * *requestHeaders)) \
    M(7, get_Cancel, (BOOL * cancel))                                             \
    M(8, put_Cancel, (BOOL cancel))                                               \
    M(9, get_NavigationId, (UINT64 * navigationId))
KELVARO_COM_INTERFACE(ICoreWebView2NavigationStartingEventArgs, ::IUnknown, 3, 0x5b495469, 0xe119, 0x438a, 0x9b, 0x18,
                      0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49)

#define KELVARO_ICoreWebView2NavigationCompletedEventArgs_METHODS(M)           \
    M(3, get_IsSuccess, (BOOL * isSuccess))                                    \
    M(4, get_WebErrorStatus, (COREWEBVIEW2_WEB_ERROR_STATUS * webErrorStatus)) \
    M(5, get_NavigationId, (UINT64 * navigationId))
KELVARO_COM_INTERFACE(ICoreWebView2NavigationCompletedEventArgs, ::IUnknown, 3, 0x30d68b7d, 0x20d9, 0x4752, 0xa9, 0xca,
                      0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1)

#define KELVARO_ICoreWebView2ContentLoadingEventArgs_METHODS(M) \
    M(3, get_IsErrorPage, (BOOL * value))                       \
    M(4, get_NavigationId, (UINT64 * value))
KELVARO_COM_INTERFACE(ICoreWebView2ContentLoadingEventArgs, ::IUnknown, 3, 0x0c8a1275, 0x9b6b, 0x4901, 0x87, 0xad, 0x70,
                      0xdf, 0x25, 0xba, 0xfa, 0x6e)

#define KELVARO_ICoreWebView2NewWindowRequestedEventArgs_METHODS(M) \
    M(3, get_Uri, (LPWSTR * uri))                                   \
    M(4, put_NewWindow, (ICoreWebView2 * newWindow))                \
    M(5, get_NewWindow, (ICoreWebView2 * *newWindow))               \
    M(6, put_Handled, (BOOL handled))                               \
    M(7, get_Handled, (BOOL * handled))                             \
    M(8, get_IsUserInitiated, (BOOL * isUserInitiated))             \
    M(9, GetDeferral, (ICoreWebView2Deferral * *deferral))          \
    M(10, get_WindowFeatures, (ICoreWebView2WindowFeatures * *value))
KELVARO_COM_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs, ::IUnknown, 3, 0x34acb11c, 0xfc37, 0x4418, 0x91, 0x32,
                      0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9)

#define KELVARO_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler_METHODS(M) \
    M(3, Invoke, (HRESULT errorCode, ICoreWebView2Environment * result))
KELVARO_COM_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, ::IUnknown, 3, 0x4e8a3389, 0xc9d8,
                      0x4bd2, 0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d)

#define KELVARO_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler_METHODS(M) \
    M(3, Invoke, (HRESULT errorCode, ICoreWebView2Controller * result))
KELVARO_COM_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, ::IUnknown, 3, 0x6c4819f3, 0xc9b7,
                      0x4260, 0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c)

#define KELVARO_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler_METHODS(M) \
    M(3, Invoke, (HRESULT errorCode, LPCWSTR result))
KELVARO_COM_INTERFACE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, ::IUnknown, 3, 0xb99369f3,
                      0x9b11, 0x47b5, 0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17)

#define KELVARO_ICoreWebView2ExecuteScriptCompletedHandler_METHODS(M) M(3, Invoke, (HRESULT errorCode, LPCWSTR result))
KELVARO_COM_INTERFACE(ICoreWebView2ExecuteScriptCompletedHandler, ::IUnknown, 3, 0x49511172, 0xcc67, 0x4bca, 0x99, 0x23,
                      0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc)

#define KELVARO_ICoreWebView2WebMessageReceivedEventHandler_METHODS(M) \
    M(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2WebMessageReceivedEventArgs * args))
KELVARO_COM_INTERFACE(ICoreWebView2WebMessageReceivedEventHandler, ::IUnknown, 3, 0x57213f19, 0x00e6, 0x49fa, 0x8e,
                      0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2)

#define KELVARO_ICoreWebView2WebResourceRequestedEventHandler_METHODS(M) \
    M(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2WebResourceRequestedEventArgs * args))
KELVARO_COM_INTERFACE(ICoreWebView2WebResourceRequestedEventHandler, ::IUnknown, 3, 0xab00b74c, 0x15f1, 0x4646, 0x80,
                      0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71)

#define KELVARO_ICoreWebView2NavigationStartingEventHandler_METHODS(M) \
    M(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2NavigationStartingEventArgs * args))
KELVARO_COM_INTERFACE(ICoreWebView2NavigationStartingEventHandler, ::IUnknown, 3, 0x9adbe429, 0xf36d, 0x432b, 0x9d,
                      0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3)

#define KELVARO_ICoreWebView2ContentLoadingEventHandler_METHODS(M) \
    M(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2ContentLoadingEventArgs * args))
KELVARO_COM_INTERFACE(ICoreWebView2ContentLoadingEventHandler, ::IUnknown, 3, 0x364471e7, 0xf2be, 0x4910, 0xbd, 0xba,
                      0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b)

#define KELVARO_ICoreWebView2ProcessFailedEventHandler_METHODS(M) \
    M(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2ProcessFailedEventArgs * args))
KELVARO_COM_INTERFACE(ICoreWebView2ProcessFailedEventHandler, ::IUnknown, 3, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d,
                      0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1)

#define KELVARO_ICoreWebView2NavigationCompletedEventHandler_METHODS(M) \
    M(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2NavigationCompletedEventArgs * args))
KELVARO_COM_INTERFACE(ICoreWebView2NavigationCompletedEventHandler, ::IUnknown, 3, 0xd33a35bf, 0x1c49, 0x4f98, 0x93,
                      0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c)

#define KELVARO_ICoreWebView2NewWindowRequestedEventHandler_METHODS(M) \
    M(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2NewWindowRequestedEventArgs * args))
KELVARO_COM_INTERFACE(ICoreWebView2NewWindowRequestedEventHandler, ::IUnknown, 3, 0xd4c185fe, 0xc81c, 0x4989, 0x97,
                      0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51)

#define KELVARO_ICoreWebView2WindowCloseRequestedEventHandler_METHODS(M) \
    M(3, Invoke, (ICoreWebView2 * sender, IUnknown * args))
KELVARO_COM_INTERFACE(ICoreWebView2WindowCloseRequestedEventHandler, ::IUnknown, 3, 0x5c19e9e0, 0x092f, 0x486b, 0xaf,
                      0xfa, 0xca, 0x82, 0x31, 0x91, 0x30, 0x39)

// The slot of ICoreWebView2_22's AddWebResourceRequestedFilterWithRequestSourceKinds, called through
// the vtable after a QueryInterface for this IID: declaring its sixty-odd predecessors would gain
// nothing.
inline constexpr IID iid_ICoreWebView2_22{0xdb75dfc7, 0xa857, 0x4632, {0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a}};
// Indexes the vtable directly: read the table's address from the start of the object, take entry
// 123, cast it to AddFilterWithSourceKinds and pass the object itself as `self`. On a 64-bit
// system that entry lies 123 * 8 = 984 bytes into the table. Use only the pointer that
// QueryInterface returned for iid_ICoreWebView2_22, since the table of an earlier interface may
// end before this entry. The static checks above do not cover this number, because no interface is
// declared for it.
inline constexpr int slot_AddWebResourceRequestedFilterWithRequestSourceKinds = 123;
using AddFilterWithSourceKinds = HRESULT(STDMETHODCALLTYPE*)(void* self, LPCWSTR uri,
                                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                             COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds);

// Spot checks of the slot numbers against the method names most easily misplaced.
static_assert(slot_end<ICoreWebView2> == 61 && slot_end<ICoreWebView2Controller> == 26);
// The settings chain adds up as 3 + 18 = 21 for the base, then 23, 25, 29, 31, 33, 35, 37 and 39.
// The environment has five methods from slot 3, which gives 8. These totals catch what the macro's
// own checks cannot: a method left out of a list whose later entries were renumbered to close the
// gap.
static_assert(slot_end<ICoreWebView2Settings9> == 39 && slot_end<ICoreWebView2Environment> == 8);
// Both have two methods from slot 3, so both end at 5. The equal values also record that neither
// continues from the other or from the base options interface, whose slots run on to 10.
static_assert(slot_end<ICoreWebView2EnvironmentOptions6> == 5 && slot_end<ICoreWebView2EnvironmentOptions8> == 5);

}  // namespace kelvaro::platform::webview2
