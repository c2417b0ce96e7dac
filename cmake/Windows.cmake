# What only the Windows build needs: the dependencies from the cache that scripts/build-windows
# fills (QB_WINDOWS_DEPS: libwavpack from Debian's source package, library only, and GoogleTest,
# both built for mingw), and Wine to run the tests. The targets themselves are the root's.

# libwavpack, static, with its x64 assembly.
find_path(WAVPACK_INCLUDE_DIR wavpack/wavpack.h REQUIRED)
find_library(WAVPACK_LIBRARY NAMES libwavpack.a REQUIRED)
add_library(qb_wavpack INTERFACE)
target_include_directories(qb_wavpack SYSTEM INTERFACE ${WAVPACK_INCLUDE_DIR})
target_link_libraries(qb_wavpack INTERFACE ${WAVPACK_LIBRARY})

# Every test program runs under Wine, in a prefix of its own in the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine)
