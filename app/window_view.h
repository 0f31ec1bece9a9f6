#pragma once
// The main window as the handlers see it: typed calls for what they read
// and change. No Windows header: the handlers need none to reach the window.
//
// While no window is open (before it is made, once it is gone, or in a
// bench without one) the base class answers: reads are empty, writes change
// nothing, so a handler that resumes after the window closed touches
// nothing of it. The main window puts its own view in place while it
// exists; a test or a bench may put one of its own over it.

#include <string>
#include <vector>

#include "app/colors.h"

namespace quorvel {

class WindowView {
public:
    virtual ~WindowView() = default;

    virtual bool IsOpen() const { return false; }
    // True while the window closes and waits for a command's file work: no
    // further message box, question or picker of a command appears.
    virtual bool Closing() const { return false; }

    // The number of the theme whose radio button is selected; 0 when none is.
    virtual int SelectedTheme() const { return 0; }

    virtual std::wstring FolderBoxText() const { return std::wstring(); }
    virtual void SetFolderBoxText(const std::wstring&) {}
    // The folder box's text at start, when no game folder is known.
    virtual void ResetFolderBox() {}

    virtual std::wstring HintText() const { return std::wstring(); }
    virtual Color HintColor() const { return Color{}; }
    // The hint line says `text`, in the warning colour when `warning`.
    virtual void SetHint(const std::wstring&, bool /*warning*/) {}
    // The hint line says `text` in the colour it has.
    virtual void SetHintText(const std::wstring&) {}

    // The preview box shows the image file in `bytes`; an empty block, or
    // bytes the box cannot read, leave it without a picture.
    virtual void ShowPicture(std::string /*bytes*/) {}

    // A popup menu of `items` at the pointer, owned by the window: the
    // index of the item chosen, or -1.
    virtual int ChooseFromPopup(const std::vector<std::wstring>& /*items*/) { return -1; }
};

// The view the handlers talk to: a test's, else the open main window's, else
// the base class (no window).
WindowView& Window();
// A test's or a bench's own view; nullptr takes it away again.
void SetWindowView(WindowView* view);
// The main window's own view, from its creation until it is destroyed
// (nullptr then).
void SetMainWindowView(WindowView* view);
// True once a main window has been and gone.
bool MainWindowGone();

}  // namespace quorvel
