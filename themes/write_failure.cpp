/*
 * Maps a Windows error code from the file layer to one of the WriteFailure reasons, so that
 * callers can word a failure without a Windows header. ClassifyWriteError is a plain switch with
 * no shared state, and several codes share one reason.
 */
#include "themes/write_failure.h"

namespace quorvel {
namespace {

// Windows error codes (winerror.h), spelled out so this file needs no
// Windows header.
constexpr unsigned long kFileNotFound = 2;
constexpr unsigned long kPathNotFound = 3;
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kInvalidDrive = 15;
constexpr unsigned long kWriteProtect = 19;
constexpr unsigned long kNotReady = 21;
constexpr unsigned long kSharingViolation = 32;
constexpr unsigned long kLockViolation = 33;
constexpr unsigned long kHandleDiskFull = 39;
constexpr unsigned long kBadNetPath = 53;
constexpr unsigned long kNetworkAccessDenied = 65;
constexpr unsigned long kBadNetName = 67;
constexpr unsigned long kDiskFull = 112;
constexpr unsigned long kFileTooLarge = 223;
constexpr unsigned long kDirectoryNotSupported = 336;
constexpr unsigned long kInvalidName = 123;
constexpr unsigned long kBadPathName = 161;
constexpr unsigned long kDirectory = 267;
constexpr unsigned long kUserMappedFile = 1224;
constexpr unsigned long kDiskQuotaExceeded = 1295;
constexpr unsigned long kPrivilegeNotHeld = 1314;
constexpr unsigned long kReparsePointEncountered = 4395;

}  // namespace

// Codes for a bad path, drive, network share or name all count as MissingFolder. For example, 53
// (kBadNetPath) gives MissingFolder. kDirectory is grouped there too, while kDirectoryNotSupported
// has its own FolderInsteadOfFile reason.
WriteFailure ClassifyWriteError(unsigned long systemError) {
    switch (systemError) {
        case kFileNotFound:
        case kPathNotFound:
        case kInvalidDrive:
        case kNotReady:
        case kBadNetPath:
        case kBadNetName:
        case kInvalidName:
        case kBadPathName:
        case kDirectory:
            return WriteFailure::MissingFolder;
        // A write-protected medium and a missing privilege are reported the same way as a plain
        // denied access.
        case kAccessDenied:
        case kWriteProtect:
        case kNetworkAccessDenied:
        case kPrivilegeNotHeld:
            return WriteFailure::NoPermission;
        // Both sharing and lock violations, and a file mapped by a user, mean another holder has
        // the file.
        case kSharingViolation:
        case kLockViolation:
        case kUserMappedFile:
            return WriteFailure::FileInUse;
        case kHandleDiskFull:
        case kDiskFull:
        case kDiskQuotaExceeded:
            return WriteFailure::DiskFull;
        case kDirectoryNotSupported:
            return WriteFailure::FolderInsteadOfFile;
        case kReparsePointEncountered:
            return WriteFailure::Link;
        case kFileTooLarge:
            return WriteFailure::TooLarge;
        // Any code not named above, 0 included, is Other.
        default:
            return WriteFailure::Other;
    }
}

}  // namespace quorvel
