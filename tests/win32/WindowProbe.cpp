// SPDX-License-Identifier: MIT
// Reads the state of a running corvane.exe window from another process on
// the same wineserver, for the keyboard test: what has the focus, what the
// boxes hold, where everything lies, what a message box says. X11 tools see
// none of it inside a Wine window. Also fills the clipboard for a paste.
//   WindowProbe state           focus, active window, texts, selections
//   WindowProbe text NAME       the text of a control, UTF-8
//   WindowProbe layout          the window's and every control's rectangle
//   WindowProbe accessible      name, role, states and value of each control
//                               as Active Accessibility gives them to a reader
//   WindowProbe dialog          caption, texts and buttons of the active dialog
//   WindowProbe close           closes the window as its close button does
//   WindowProbe run COMMAND     runs COMMAND on the test's desktop, giving its exit code
//   WindowProbe startup COMMAND milliseconds until COMMAND's window is ready (or it ends)
//   WindowProbe clip-length     the length of the text on the clipboard
//   WindowProbe clip COUNT      COUNT characters "0".."9" cycling on the clipboard
//   WindowProbe clip-text TEXT  the rest of the command line on the clipboard
// Exits 1 when there is no window, 2 on a usage error.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The controls by their identifiers, which do not depend on the order in
// which the window creates them.
struct TControlName {
    int id;
    const char* name;
};
const TControlName KControlNames[] = {
    {101, "Label1"}, {102, "Label2"}, {103, "txtMensaje"}, {104, "btnCifrar"}, {105, "txtClave"}};

std::string Utf8(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::wstring Text(HWND window)
{
    const LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        ::SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

std::wstring ClassName(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

HWND MainWindow()
{
    return ::FindWindowW(L"TfrmMain", nullptr);
}

std::vector<HWND> Controls(HWND main)
{
    std::vector<HWND> controls;
    for (HWND child = ::GetWindow(main, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        controls.push_back(child);
    }
    return controls;
}

std::string NameOf(HWND main, HWND window)
{
    if (window == nullptr) {
        return "none";
    }
    if (window == main) {
        return "frmMain";
    }
    if (::GetParent(window) == main) {
        const int id = ::GetDlgCtrlID(window);
        for (const TControlName& control : KControlNames) {
            if (control.id == id) {
                return control.name;
            }
        }
    }
    return "other:" + Utf8(ClassName(window));
}

HWND ControlNamed(HWND main, const char* name)
{
    for (const TControlName& control : KControlNames) {
        if (std::strcmp(control.name, name) == 0) {
            return ::GetDlgItem(main, control.id);
        }
    }
    return nullptr;
}

GUITHREADINFO ThreadInfo(HWND main)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(main, nullptr), &info);
    return info;
}

void PrintRect(const char* name, const RECT& rect)
{
    std::printf("%s %ld %ld %ld %ld\n", name, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

int State(HWND main)
{
    const GUITHREADINFO info = ThreadInfo(main);
    std::printf("focus=%s\n", NameOf(main, info.hwndFocus).c_str());
    std::printf("active=%s\n", info.hwndActive == main      ? "frmMain"
                               : info.hwndActive == nullptr ? "none"
                                                            : Utf8(ClassName(info.hwndActive)).c_str());
    std::printf("enabled=%d\n", ::IsWindowEnabled(main) ? 1 : 0);
    for (const char* name : {"txtMensaje", "txtClave"}) {
        HWND edit = ControlNamed(main, name);
        DWORD start = 0;
        DWORD end = 0;
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        std::printf("%s.length=%ld\n%s.selection=%lu-%lu\n", name,
                    static_cast<long>(::SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)), name, start, end);
    }
    return 0;
}

int Layout(HWND main)
{
    RECT rect{};
    ::GetWindowRect(main, &rect);
    PrintRect("window", rect);
    ::GetClientRect(main, &rect);
    PrintRect("client", rect);
    for (HWND control : Controls(main)) {
        ::GetWindowRect(control, &rect);
        ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&rect), 2);
        PrintRect(NameOf(main, control).c_str(), rect);
    }
    std::printf("screen 0 0 %d %d\n", ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    HDC screen = ::GetDC(nullptr);
    std::printf("dpi %d\n", ::GetDeviceCaps(screen, LOGPIXELSY));
    ::ReleaseDC(nullptr, screen);
    return 0;
}

// A text Active Accessibility gives: the text, "(none)" for no text, or
// the failure.
std::string AccessibleText(HRESULT result, BSTR text)
{
    std::string shown;
    if (FAILED(result)) {
        char failure[32];
        std::snprintf(failure, sizeof(failure), "(failed 0x%08lx)", static_cast<unsigned long>(result));
        shown = failure;
    } else if (text == nullptr) {
        shown = "(none)";
    } else {
        shown = Utf8(std::wstring(text, ::SysStringLen(text)));
    }
    ::SysFreeString(text);
    return shown;
}

std::string RoleName(long role)
{
    switch (role) {
    case ROLE_SYSTEM_TEXT:
        return "text";
    case ROLE_SYSTEM_PUSHBUTTON:
        return "push button";
    case ROLE_SYSTEM_STATICTEXT:
        return "static text";
    default:
        return std::to_string(role);
    }
}

// What a screen reader learns of each control: the object Active
// Accessibility gives for its client area, asked about the control itself.
int Accessible(HWND main)
{
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const TControlName& control : KControlNames) {
        HWND window = ::GetDlgItem(main, control.id);
        IAccessible* object = nullptr;
        // __uuidof, not IID_IAccessible: MinGW's oleacc import library gives
        // that name to an import thunk, whose bytes are no interface id.
        const HRESULT found = ::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                           __uuidof(IAccessible), reinterpret_cast<void**>(&object));
        if (FAILED(found) || object == nullptr) {
            std::printf("%s=(no object 0x%08lx)\n", control.name, static_cast<unsigned long>(found));
            continue;
        }
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        HRESULT result = object->get_accName(self, &text);
        std::printf("%s.name=%s\n", control.name, AccessibleText(result, text).c_str());
        VARIANT role{};
        result = object->get_accRole(self, &role);
        std::printf("%s.role=%s\n", control.name,
                    FAILED(result) || role.vt != VT_I4 ? "(failed)" : RoleName(role.lVal).c_str());
        VARIANT state{};
        result = object->get_accState(self, &state);
        if (SUCCEEDED(result) && state.vt == VT_I4) {
            std::printf("%s.protected=%d\n", control.name, (state.lVal & STATE_SYSTEM_PROTECTED) != 0 ? 1 : 0);
        } else {
            std::printf("%s.state=(failed 0x%08lx)\n", control.name, static_cast<unsigned long>(result));
        }
        text = nullptr;
        result = object->get_accValue(self, &text);
        std::printf("%s.value=%s\n", control.name, AccessibleText(result, text).c_str());
        object->Release();
    }
    ::CoUninitialize();
    return 0;
}

int Dialog(HWND main)
{
    HWND dialog = ThreadInfo(main).hwndActive;
    if (dialog == nullptr || dialog == main || ClassName(dialog) != L"#32770") {
        std::printf("none\n");
        return 1;
    }
    std::printf("caption=%s\n", Utf8(Text(dialog)).c_str());
    std::printf("owner=%s\n", NameOf(main, ::GetWindow(dialog, GW_OWNER)).c_str());
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child)) {
            continue;
        }
        const std::wstring className = ClassName(child);
        const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
        if (className == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
            std::printf("icon\n");
        } else if (className == L"Static" || className == L"Button") {
            const std::string text = Utf8(Text(child));
            if (!text.empty()) {
                std::printf("%s=%s\n", className == L"Static" ? "text" : "button", text.c_str());
            }
        }
    }
    return 0;
}

int Clip(const std::wstring& text)
{
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(::GlobalLock(memory), text.c_str(), bytes);
    ::GlobalUnlock(memory);
    for (int attempt = 0; attempt < 50 && !::OpenClipboard(nullptr); ++attempt) {
        ::Sleep(20);
    }
    ::EmptyClipboard();
    const bool set = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    ::CloseClipboard();
    return set ? 0 : 1;
}

int Clip(long count)
{
    std::wstring text(static_cast<std::size_t>(count), L'0');
    for (long i = 0; i < count; ++i) {
        text[static_cast<std::size_t>(i)] = static_cast<wchar_t>(L'0' + i % 10);
    }
    return Clip(text);
}

// The length of the text on the clipboard, -1 when there is none.
int ClipLength()
{
    long length = -1;
    if (::OpenClipboard(nullptr)) {
        if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
                length = static_cast<long>(std::wcslen(text));
                ::GlobalUnlock(data);
            }
        }
        ::CloseClipboard();
    }
    std::printf("%ld\n", length);
    return 0;
}

} // namespace

// Starts a program on the named desktop; false when it cannot be started.
bool StartOnDesktop(const wchar_t* desktop, const wchar_t* commandLine, PROCESS_INFORMATION& process)
{
    std::wstring line = commandLine;
    std::wstring desktopName = desktop;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.lpDesktop = desktopName.data();
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    return true;
}

// Runs a program on the named desktop and gives its exit code.
int Run(const wchar_t* desktop, const wchar_t* commandLine)
{
    PROCESS_INFORMATION process{};
    if (!StartOnDesktop(desktop, commandLine, process)) {
        std::printf("cannot start: %lu\n", ::GetLastError());
        return 127;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// Starts a program on the named desktop and gives the milliseconds until it
// is ready for input (its window shown, active and with a focused control)
// or, for a program without a window, until it ends; a window is then
// closed. Measured from inside Wine, so that Wine's own start-up for this
// probe does not count.
int Startup(const wchar_t* desktop, const wchar_t* commandLine)
{
    PROCESS_INFORMATION process{};
    LARGE_INTEGER frequency{};
    LARGE_INTEGER start{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    if (!StartOnDesktop(desktop, commandLine, process)) {
        return 127;
    }
    HWND ready = nullptr;
    while (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        HWND main = MainWindow();
        if (main != nullptr && ::IsWindowVisible(main)) {
            const GUITHREADINFO info = ThreadInfo(main);
            if (info.hwndActive == main && info.hwndFocus != nullptr) {
                ready = main;
                break;
            }
        }
        ::Sleep(1);
    }
    LARGE_INTEGER end{};
    ::QueryPerformanceCounter(&end);
    std::printf("%.1f\n",
                1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
    if (ready != nullptr) {
        ::PostMessageW(ready, WM_CLOSE, 0, 0);
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hProcess);
    return 0;
}

// Every command works on the desktop named by CORVANE_TEST_DESKTOP, which
// is created when missing: a desktop of the test's own, whose windows reach
// the X display even when Wine's default desktop was started without one.
bool UseTestDesktop(std::wstring& name)
{
    wchar_t buffer[128] = {};
    if (::GetEnvironmentVariableW(L"CORVANE_TEST_DESKTOP", buffer, 128) == 0) {
        return true;
    }
    name = buffer;
    HDESK desktop = ::CreateDesktopW(buffer, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    return desktop != nullptr && ::SetThreadDesktop(desktop);
}

int main(int argc, char* argv[])
{
    if (argc < 2) {
        return 2;
    }
    std::wstring desktop;
    if (!UseTestDesktop(desktop)) {
        std::printf("no desktop\n");
        return 1;
    }
    const std::string command = argv[1];
    if (command == "startup") {
        const wchar_t* line = ::GetCommandLineW();
        const wchar_t* rest = std::wcsstr(line, L" startup ");
        return rest != nullptr ? Startup(desktop.c_str(), rest + 9) : 2;
    }
    if (command == "run") {
        // The rest of the command line, as the system split it.
        const wchar_t* line = ::GetCommandLineW();
        const wchar_t* rest = std::wcsstr(line, L" run ");
        return rest != nullptr ? Run(desktop.c_str(), rest + 5) : 2;
    }
    if (command == "clip-length") {
        return ClipLength();
    }
    if (command == "clip-text") {
        // The rest of the command line, any characters.
        const wchar_t* rest = std::wcsstr(::GetCommandLineW(), L" clip-text ");
        return rest != nullptr ? Clip(std::wstring(rest + 11)) : 2;
    }
    if (command == "clip" && argc == 3) {
        return Clip(std::strtol(argv[2], nullptr, 10));
    }
    HWND main = MainWindow();
    if (main == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    if (command == "close") {
        return ::PostMessageW(main, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (command == "state") {
        return State(main);
    }
    if (command == "layout") {
        return Layout(main);
    }
    if (command == "dialog") {
        return Dialog(main);
    }
    if (command == "accessible") {
        return Accessible(main);
    }
    if (command == "text" && argc == 3) {
        HWND control = ControlNamed(main, argv[2]);
        if (control == nullptr) {
            return 2;
        }
        const std::string text = Utf8(Text(control));
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    return 2;
}
