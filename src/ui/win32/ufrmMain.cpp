// SPDX-License-Identifier: MIT
#include "ufrmMain.h"

#include "CorvaneApplication.h"
#include "CorvaneError.h"
#include "EncryptClick.h"
#include "WideText.h"
#include "WindowRules.h"
#include "WindowTexts.h"

#include <commdlg.h>

#include <algorithm>
#include <cwchar>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace corvane {

namespace {

constexpr wchar_t KWindowClass[] = L"TfrmMain";

// Not 1 or 2: the dialog manager sends IDOK for Enter and IDCANCEL for
// Escape, which must not look like a control of this window.
constexpr int KLabel1Id = 101;
constexpr int KLabel2Id = 102;
constexpr int KTxtMensajeId = 103;
constexpr int KBtnCifrarId = 104;
constexpr int KTxtClaveId = 105;

// A dialog frame: fixed size, a caption with the close button and the
// system menu, and (with the modal frame) no icon.
constexpr DWORD KWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD KWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

[[noreturn]] void ThrowLastError(const char* what)
{
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

HINSTANCE ModuleInstance()
{
    return ::GetModuleHandleW(nullptr);
}

void RegisterWindowClass(WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ModuleInstance();
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = KWindowClass;
    if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        ThrowLastError("RegisterClassEx");
    }
}

// The design font at the display's resolution: Tahoma, 11 pixels high at 96
// pixels per inch, the default character set.
HFONT CreateDesignFont()
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    LOGFONTW font{};
    font.lfHeight = -ui::DesignFontPixels(dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    ::lstrcpynW(font.lfFaceName, L"Tahoma", LF_FACESIZE);
    HFONT handle = ::CreateFontIndirectW(&font);
    if (handle == nullptr) {
        ThrowLastError("CreateFontIndirect");
    }
    return handle;
}

// The size of a text drawn in the font; of "0" it is the text height the
// layout scales by.
ui::TSize TextExtent(HFONT font, const std::wstring& text)
{
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ previous = ::SelectObject(screen, font);
    SIZE size{};
    ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(screen, previous);
    ::ReleaseDC(nullptr, screen);
    return {size.cx, size.cy};
}

std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The text of an edit box, read as the characters it shows, in UTF-8: a
// key or message, so nothing of it is left in the buffers it passed through.
platform::TSecretString Utf8WindowText(HWND window)
{
    platform::TSecretWideString text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return platform::win32::Utf8FromWide<platform::TSecretString>(text);
}

void Place(HWND control, const ui::TRect& rect)
{
    ::MoveWindow(control, rect.left, rect.top, rect.width, rect.height, TRUE);
}

} // namespace

TfrmMain::TfrmMain(std::string templatePath, TAskSavePath askSavePath, const TCryptoEngines& engines)
    : FTemplatePath(std::move(templatePath)), FAskSavePath(std::move(askSavePath)), FEngines(engines)
{
    RegisterWindowClass(&TfrmMain::WindowProc);
    FFont = CreateDesignFont();
    const std::wstring caption = platform::win32::WideFromUtf8(ui::KWindowCaption);
    // The size comes with the layout, once the font is measured.
    FHandle = ::CreateWindowExW(KWindowExStyle, KWindowClass, caption.c_str(), KWindowStyle, 0, 0, 0, 0, nullptr,
                                nullptr, ModuleInstance(), this);
    if (FHandle == nullptr) {
        ::DeleteObject(FFont);
        ThrowLastError("CreateWindowEx");
    }
    // A dialog frame moves and closes; it neither sizes, minimises nor
    // maximises.
    HMENU systemMenu = ::GetSystemMenu(FHandle, FALSE);
    for (const UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
        ::DeleteMenu(systemMenu, command, MF_BYCOMMAND);
    }
    CreateControls();
    LayOut();
    FFocused = txtMensaje;
}

TfrmMain::~TfrmMain()
{
    if (::IsWindow(FHandle)) {
        ::DestroyWindow(FHandle);
    }
    ::DeleteObject(FFont);
}

void TfrmMain::CreateControls()
{
    const auto create = [this](DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, int id) {
        HWND control = ::CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, FHandle,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ModuleInstance(), nullptr);
        if (control == nullptr) {
            ThrowLastError("CreateWindowEx");
        }
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
        return control;
    };
    // Each label right before its box: Active Accessibility names an edit
    // box after the static text just before it in creation order, so that a
    // screen reader announces "Mensaje" and "Clave" (and the key box as
    // protected, from ES_PASSWORD). The labels take no focus, so the tab
    // order stays txtMensaje, btnCifrar, txtClave. Labels without access
    // keys: "&" is shown as it is.
    const std::wstring label1Text = platform::win32::WideFromUtf8(ui::KLabel1Text);
    const std::wstring btnCifrarText = platform::win32::WideFromUtf8(ui::KBtnCifrarText);
    const std::wstring label2Text = platform::win32::WideFromUtf8(ui::KLabel2Text);
    Label1 = create(0, L"Static", label1Text.c_str(), SS_LEFT | SS_NOPREFIX, KLabel1Id);
    txtMensaje = create(WS_EX_CLIENTEDGE, L"Edit", L"", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, KTxtMensajeId);
    btnCifrar = create(0, L"Button", btnCifrarText.c_str(), WS_TABSTOP | BS_PUSHBUTTON, KBtnCifrarId);
    Label2 = create(0, L"Static", label2Text.c_str(), SS_LEFT | SS_NOPREFIX, KLabel2Id);
    txtClave = create(WS_EX_CLIENTEDGE, L"Edit", L"", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD, KTxtClaveId);
    for (HWND edit : {txtMensaje, txtClave}) {
        // An edit box stops at 30,000 characters unless told otherwise;
        // zero lifts the limit as far as the system goes.
        ::SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    }
}

void TfrmMain::LayOut()
{
    const int textHeight = TextExtent(FFont, L"0").height;
    const ui::TFormLayout layout =
        ui::LayOutForm(textHeight, TextExtent(FFont, WindowText(Label1)), TextExtent(FFont, WindowText(Label2)));
    Place(Label1, layout.Label1);
    Place(Label2, layout.Label2);
    Place(txtMensaje, layout.txtMensaje);
    Place(btnCifrar, layout.btnCifrar);
    Place(txtClave, layout.txtClave);

    RECT outer{0, 0, layout.client.width, layout.client.height};
    ::AdjustWindowRectEx(&outer, KWindowStyle, FALSE, KWindowExStyle);
    ::SetWindowPos(FHandle, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmMain::Show()
{
    if (!FCentred) {
        FCentred = true;
        RECT frame{};
        ::GetWindowRect(FHandle, &frame);
        const ui::TPoint place =
            ui::CentredFramePos({frame.right - frame.left, frame.bottom - frame.top},
                                {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)},
                                {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                                 ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)});
        ::SetWindowPos(FHandle, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::ShowWindow(FHandle, SW_SHOWNORMAL);
    ::SetForegroundWindow(FHandle);
    ::UpdateWindow(FHandle);
}

void TfrmMain::btnCifrarClick(HWND /*sender*/)
{
    ui::EncryptClick({Utf8WindowText(txtMensaje), [this] { return Utf8WindowText(txtClave); }, FTemplatePath,
                      FAskSavePath, FEngines});
}

bool TfrmMain::IsOwnControl(HWND window) const noexcept
{
    return window != nullptr && ::GetParent(window) == FHandle;
}

void TfrmMain::FocusControl(HWND control, bool byKeyboard)
{
    if (!IsOwnControl(control)) {
        return;
    }
    ::SetFocus(control);
    if (byKeyboard && (control == txtMensaje || control == txtClave)) {
        ::SendMessageW(control, EM_SETSEL, 0, -1);
    }
}

bool TfrmMain::HandleDialogKey(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || !(msg.hwnd == FHandle || IsOwnControl(msg.hwnd))) {
        return false;
    }
    // With Ctrl or Alt held a key is no dialog key (Alt+F4 comes as a
    // system key and never gets here).
    if ((::GetKeyState(VK_CONTROL) & 0x8000) != 0 || (::GetKeyState(VK_MENU) & 0x8000) != 0) {
        return false;
    }
    const bool onButton = ::GetFocus() == btnCifrar;
    switch (msg.wParam) {
    case VK_TAB:
        ::SendMessageW(FHandle, WM_NEXTDLGCTL, (::GetKeyState(VK_SHIFT) & 0x8000) != 0 ? 1 : 0, FALSE);
        return true;
    case VK_RIGHT:
    case VK_DOWN:
    case VK_LEFT:
    case VK_UP:
        if (!onButton) {
            return false; // the caret moves in an edit box
        }
        ::SendMessageW(FHandle, WM_NEXTDLGCTL, msg.wParam == VK_LEFT || msg.wParam == VK_UP ? 1 : 0, FALSE);
        return true;
    case VK_RETURN:
        // Only the button runs the command: the window has no default
        // button. A click, as a mouse would make it.
        if (onButton) {
            ::SendMessageW(FHandle, WM_COMMAND, MAKEWPARAM(KBtnCifrarId, BN_CLICKED),
                           reinterpret_cast<LPARAM>(btnCifrar));
        }
        return true;
    case VK_ESCAPE:
        return true; // no cancel button either
    default:
        return false;
    }
}

LRESULT CALLBACK TfrmMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<TfrmMain*>(create->lpCreateParams)->FHandle = window;
    }
    auto* self = reinterpret_cast<TfrmMain*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    // No exception may unwind through the system's code that called this
    // procedure: every failure of an event is shown here and the window
    // goes on.
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        TCorvaneApplication::ShowErrorBox(error.what());
    } catch (...) {
        TCorvaneApplication::ShowErrorBox("");
    }
    return 0;
}

LRESULT TfrmMain::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == KBtnCifrarId && HIWORD(wParam) == BN_CLICKED) {
            btnCifrarClick(reinterpret_cast<HWND>(lParam));
            return 0;
        }
        break;
    case WM_NEXTDLGCTL: {
        // As a dialog does it: the next or previous control in tab order,
        // or the one given, and an edit box reached so has its text selected.
        HWND target = LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam)
                                          : ::GetNextDlgTabItem(FHandle, ::GetFocus(), wParam != 0 ? TRUE : FALSE);
        FocusControl(target, true);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (IsOwnControl(focus)) {
                FFocused = focus;
            }
        } else if (HIWORD(wParam) == 0) {
            // Activation gives the focus back to the control that had it,
            // as if reached by keyboard.
            FocusControl(FFocused != nullptr ? FFocused : txtMensaje, true);
        }
        return 0;
    case WM_SETFOCUS:
        FocusControl(FFocused != nullptr ? FFocused : txtMensaje, true);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(FHandle, message, wParam, lParam);
}

TAskSavePath SaveFileDialogQuestion()
{
    return []() -> std::optional<std::string> {
        // Room for the longest path the system takes, so that a long one
        // chosen in the dialog is never cut off.
        std::wstring path(32768, L'\0');
        OPENFILENAMEW question{};
        question.lStructSize = sizeof(question);
        question.hwndOwner = ::GetActiveWindow();
        question.lpstrFile = path.data();
        question.nMaxFile = static_cast<DWORD>(path.size());
        question.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
        if (!::GetSaveFileNameW(&question)) {
            // Cancelled: nothing is written. Anything else is said.
            if (const DWORD error = ::CommDlgExtendedError(); error != 0) {
                throw TCorvaneError(ui::SaveDialogFailedText(error));
            }
            return std::nullopt;
        }
        path.resize(std::wcslen(path.c_str()));
        return platform::win32::Utf8FromWide(path);
    };
}

} // namespace corvane
