/*
 * Checks that ClassifyWriteError sorts Windows error codes into the WriteFailure reasons a user
 * can act on. A table of code and expected reason is checked one row at a time.
 */
#include "themes/write_failure.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Each row pairs a numeric code with its expected reason. The rows include zero and codes outside
// every named group, so the fallback to WriteFailure::Other is pinned down as well as the mapped
// groups.
TEST(ClassifyWriteError, WindowsErrorCodesMapToTheReasonsUsersCanActOn) {
    struct Case {
        unsigned long code;
        WriteFailure failure;
    };
    const Case cases[] = {
        {2, WriteFailure::MissingFolder},     // ERROR_FILE_NOT_FOUND
        {3, WriteFailure::MissingFolder},     // ERROR_PATH_NOT_FOUND
        {15, WriteFailure::MissingFolder},    // ERROR_INVALID_DRIVE
        {21, WriteFailure::MissingFolder},    // ERROR_NOT_READY (no medium)
        {53, WriteFailure::MissingFolder},    // ERROR_BAD_NETPATH
        {123, WriteFailure::MissingFolder},   // ERROR_INVALID_NAME
        {267, WriteFailure::MissingFolder},   // ERROR_DIRECTORY
        {5, WriteFailure::NoPermission},      // ERROR_ACCESS_DENIED
        {19, WriteFailure::NoPermission},     // ERROR_WRITE_PROTECT
        {1314, WriteFailure::NoPermission},   // ERROR_PRIVILEGE_NOT_HELD
        {32, WriteFailure::FileInUse},        // ERROR_SHARING_VIOLATION
        {33, WriteFailure::FileInUse},        // ERROR_LOCK_VIOLATION
        {1224, WriteFailure::FileInUse},      // ERROR_USER_MAPPED_FILE
        {39, WriteFailure::DiskFull},         // ERROR_HANDLE_DISK_FULL
        {112, WriteFailure::DiskFull},        // ERROR_DISK_FULL
        {1295, WriteFailure::DiskFull},       // ERROR_DISK_QUOTA_EXCEEDED
        {336, WriteFailure::FolderInsteadOfFile},  // ERROR_DIRECTORY_NOT_SUPPORTED
        {4395, WriteFailure::Link},                // ERROR_REPARSE_POINT_ENCOUNTERED
        {223, WriteFailure::TooLarge},             // ERROR_FILE_TOO_LARGE
        {0, WriteFailure::Other},
        {87, WriteFailure::Other},            // ERROR_INVALID_PARAMETER
        {1117, WriteFailure::Other},          // ERROR_IO_DEVICE
    };
    // Streaming the code into the failure message makes a failing row name its own code. Otherwise
    // every row would report through the same EXPECT_EQ line.
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyWriteError(c.code), c.failure) << "code " << c.code;
}

}  // namespace
}  // namespace quorvel
