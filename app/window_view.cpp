#include "app/window_view.h"

namespace quorvel {
namespace {

WindowView g_noWindow;
WindowView* g_mainView = nullptr;
WindowView* g_ownView = nullptr;
bool g_gone = false;

}  // namespace

WindowView& Window() {
    if (g_ownView) return *g_ownView;
    return g_mainView ? *g_mainView : g_noWindow;
}

void SetWindowView(WindowView* view) {
    g_ownView = view;
}

void SetMainWindowView(WindowView* view) {
    if (view)
        g_gone = false;
    else if (g_mainView)
        g_gone = true;
    g_mainView = view;
}

bool MainWindowGone() {
    return g_gone;
}

}  // namespace quorvel
