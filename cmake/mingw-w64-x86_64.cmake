# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the -posix thread model, which has
# std::thread, std::mutex and atomic waits). Everything is linked statically, so an executable
# imports only Windows system DLLs and runs as one file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QB_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QB_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QB_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QB_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and packages come from the compiler's own root and the prebuilt dependency cache
# (QB_WINDOWS_DEPS, set by scripts/build-windows); host programs come from the host.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QB_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${QB_MINGW_TRIPLE} ${QB_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static takes libstdc++, libgcc and winpthread from their archives instead of DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
