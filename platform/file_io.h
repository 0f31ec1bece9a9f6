#pragma once
// Writing bytes to an open file.

#include <windows.h>

#include <string_view>

namespace quorvel {

// Writes all of `bytes` to `file` from its current position. False when a
// write fails or writes less than asked; GetLastError() then tells why
// (ERROR_WRITE_FAULT when the system gave no reason).
bool WriteAllToFile(HANDLE file, std::string_view bytes);

}  // namespace quorvel
