// Test programs run on one user-interface thread initialised as the
// program's (OLE, the program's folder as current folder).
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/event_loop.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const quorvel::RuntimeSession runtime;
    if (!runtime.ok()) return 2;
    // The pointer stays off the windows the tests open: one left over them
    // (by an earlier program on this display) sends mouse moves whenever a
    // test dispatches events, and a mouse move changes the hint line.
    SetCursorPos(0, 0);
    return RUN_ALL_TESTS();
}
