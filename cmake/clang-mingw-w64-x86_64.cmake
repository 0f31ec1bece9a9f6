# Cross build for 64-bit Windows with Debian's clang, on the MinGW-w64
# headers and libraries (the same runtime as the gcc build: the posix thread
# model's libstdc++, linked statically) and LLVM's linker. The second
# compiler's check of the code: it builds, nothing runs from it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR /usr/bin/x86_64-w64-mingw32-ar)
set(CMAKE_RANLIB /usr/bin/x86_64-w64-mingw32-ranlib)
set(CMAKE_NM /usr/bin/x86_64-w64-mingw32-nm)
set(CMAKE_DLLTOOL /usr/bin/x86_64-w64-mingw32-dlltool)

# clang does not find the C++ library of Debian's MinGW-w64 gcc by itself.
set(QUORVEL_MINGW_GCC_DIR /usr/lib/gcc/x86_64-w64-mingw32/12-posix)
set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${QUORVEL_MINGW_GCC_DIR}/include/c++ -isystem ${QUORVEL_MINGW_GCC_DIR}/include/c++/x86_64-w64-mingw32 -isystem ${QUORVEL_MINGW_GCC_DIR}/include/c++/backward")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${QUORVEL_MINGW_GCC_DIR}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
# The static libstdc++ of the posix thread model needs winpthread.
set(CMAKE_CXX_STANDARD_LIBRARIES "-lpthread")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run)
