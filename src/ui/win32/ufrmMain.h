// SPDX-License-Identifier: MIT
// The main window on the Win32 API: a box for the message, a box for the key
// and the button that turns the two into a generated Pascal source file.
#pragma once

#include "SourceGenerator.h"

#include <windows.h>

#include <string>

namespace corvane {

class TfrmMain {
public:
    // Creates the window and its controls, hidden, in the design font scaled
    // to the display. Every click reads templatePath anew and asks
    // askSavePath where the result goes. Throws std::system_error when the
    // system refuses a window.
    TfrmMain(std::string templatePath, TAskSavePath askSavePath, const TCryptoEngines& engines);
    ~TfrmMain();
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // Shows and activates the window; the first time centred on the primary
    // display.
    void Show();
    HWND Handle() const noexcept { return FHandle; }

    // The keys the dialog manager would treat as a dialog's (Tab, arrows on
    // the button, Enter, Escape), done as this window wants them. True when
    // msg was one of them and needs no further dispatch.
    bool HandleDialogKey(const MSG& msg);

    // Children of the window, which destroys them with itself; created in
    // this order, which is also the tab order of those that take the focus.
    // Each label comes right before its box, which accessibility tools name
    // after it.
    HWND Label1 = nullptr;
    HWND txtMensaje = nullptr;
    HWND btnCifrar = nullptr;
    HWND Label2 = nullptr;
    HWND txtClave = nullptr;

    // Lets every failure through to the window procedure, which shows it;
    // the texts of both boxes are left as they are.
    void btnCifrarClick(HWND sender);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void LayOut();
    void FocusControl(HWND control, bool byKeyboard);
    bool IsOwnControl(HWND window) const noexcept;

    std::string FTemplatePath;
    TAskSavePath FAskSavePath;
    TCryptoEngines FEngines;
    HWND FHandle = nullptr;
    HFONT FFont = nullptr;
    // The control that has the focus while the window is active, and gets
    // it back when the window is activated again.
    HWND FFocused = nullptr;
    bool FCentred = false;
};

// The question the program asks: the system's save-file dialog with no
// caption, filter, suffix, folder or name, which replaces an existing file
// without asking. Gives the chosen path in UTF-8, of any length.
TAskSavePath SaveFileDialogQuestion();

} // namespace corvane
