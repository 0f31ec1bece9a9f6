#pragma once
// The real window runtime: properties of the main window's controls, and
// the platform's message box, folder picker and event pump.

#include <windows.h>

#include "app/window_runtime.h"
#include "platform/event_loop.h"

namespace quorvel {

class Win32Runtime : public WindowRuntime {
public:
    PropertyValue ReadProperty(Control control, Property property) override;
    void WriteProperty(Control control, Property property, const PropertyValue& value) override;
    void ShowMessage(const std::wstring& text, int buttons, const std::wstring& title) override;
    bool AskYesNo(const std::wstring& text, const std::wstring& title) override;
    std::wstring BrowseForFolder(const std::wstring& prompt) override;
    void ProcessEvents() override;
    bool QuitPending() override;
};

// The window whose controls ReadProperty and WriteProperty address. The
// main window installs itself while it exists; without one, reads give the
// empty value of the property's type and writes do nothing; once an
// installed window has gone, no message box or picker is shown.
class WindowHost {
public:
    virtual PropertyValue ReadProperty(Control control, Property property) = 0;
    virtual void WriteProperty(Control control, Property property, const PropertyValue& value) = 0;
    // Keyboard navigation (Tab, Esc) of the window; true when `message` was consumed.
    virtual bool TranslateKeyboard(MSG& message) = 0;
    // True while the window closes and waits for a command's file work: no
    // message box, question or picker of that command appears any more.
    virtual bool Closing() const = 0;

protected:
    ~WindowHost() = default;
};
void SetWindowHost(WindowHost* host);

}  // namespace quorvel
