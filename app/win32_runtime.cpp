/*
 * Forwards reads and writes of the main window's control properties to the installed WindowHost,
 * and shows the platform's boxes unless the window is gone or closing. SetWindowHost keeps the
 * host, the gone flag and the keyboard translator in step.
 */
#include "app/win32_runtime.h"

#include "platform/dialogs.h"
#include "platform/event_loop.h"

namespace quorvel {
namespace {

WindowHost* g_host = nullptr;
// Once the window that was installed is gone, or while it closes, no box of
// a command that ends now appears.
bool g_windowGone = false;
bool Quiet() {
    return g_windowGone || (g_host && g_host->Closing());
}

// Without a host each property reads as its type's empty value: false, empty text, a default Color
// or empty picture bytes. The last false covers values outside the switch.
PropertyValue EmptyValueOf(Property property) {
    switch (property) {
        case Property::Selected:
            return false;
        case Property::Text:
        case Property::Caption:
            return std::wstring();
        case Property::TextColor:
            return Color{};
        case Property::Picture:
            return std::string();
    }
    return false;
}

// Lets the main window handle its navigation keys.
bool TranslateKeyboard(MSG& message) {
    return g_host && g_host->TranslateKeyboard(message);
}

}  // namespace

PropertyValue Win32Runtime::ReadProperty(Control control, Property property) {
    return g_host ? g_host->ReadProperty(control, property) : EmptyValueOf(property);
}

void Win32Runtime::WriteProperty(Control control, Property property, const PropertyValue& value) {
    if (g_host) g_host->WriteProperty(control, property, value);
}

void Win32Runtime::ShowMessage(const std::wstring& text, int buttons, const std::wstring& title) {
    if (Quiet()) return;
    ShowMessageBox(text, static_cast<unsigned>(buttons), title);
}

bool Win32Runtime::AskYesNo(const std::wstring& text, const std::wstring& title) {
    if (Quiet()) return false;
    return AskYesNoBox(text, title);
}

std::wstring Win32Runtime::BrowseForFolder(const std::wstring& prompt) {
    if (Quiet()) return std::wstring();
    return PickFolder(prompt, ReadText(Control::EditBox1));
}

void Win32Runtime::ProcessEvents() {
    quorvel::ProcessEvents();
}

bool Win32Runtime::QuitPending() {
    return quorvel::QuitPending();
}

void SetWindowHost(WindowHost* host) {
    // Removing an installed host marks the window gone, and installing one clears the mark.
    // Passing nullptr when no host was installed leaves the flag as it was.
    if (g_host && !host) g_windowGone = true;
    if (host) g_windowGone = false;
    g_host = host;
    SetKeyboardTranslator(host ? TranslateKeyboard : nullptr);
}

}  // namespace quorvel
