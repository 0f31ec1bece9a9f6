// Test programs run on one user-interface thread initialised as the
// program's (OLE, the program's folder as current folder).
#include <gtest/gtest.h>

#include "platform/event_loop.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!quorvel::InitializeRuntime()) return 2;
    const int result = RUN_ALL_TESTS();
    quorvel::ShutdownRuntime();
    return result;
}
