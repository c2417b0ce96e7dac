# What only the Windows build needs: the dependencies from the cache that scripts/build-windows
# fills (QB_WINDOWS_DEPS: libwavpack and utf8proc from Debian's source packages, libraries only,
# and GoogleTest, all built for mingw), and Wine to run the tests. The targets themselves are the
# root's.

# A new dependency cache (another recipe) replaces the old one: what was found in it is looked up
# again.
if(NOT "${QB_WINDOWS_DEPS}" STREQUAL "${QB_WINDOWS_DEPS_SEEN}")
  unset(WAVPACK_INCLUDE_DIR CACHE)
  unset(WAVPACK_LIBRARY CACHE)
  unset(UTF8PROC_INCLUDE_DIR CACHE)
  unset(UTF8PROC_LIBRARY CACHE)
  unset(GTest_DIR CACHE)
  set(QB_WINDOWS_DEPS_SEEN "${QB_WINDOWS_DEPS}" CACHE INTERNAL "")
endif()

# libwavpack, static, with its x64 assembly.
find_path(WAVPACK_INCLUDE_DIR wavpack/wavpack.h REQUIRED)
find_library(WAVPACK_LIBRARY NAMES libwavpack.a REQUIRED)
add_library(qb_wavpack INTERFACE)
target_include_directories(qb_wavpack SYSTEM INTERFACE ${WAVPACK_INCLUDE_DIR})
target_link_libraries(qb_wavpack INTERFACE ${WAVPACK_LIBRARY})

# utf8proc, static: its header is told so (it would ask for the DLL's imports otherwise).
find_path(UTF8PROC_INCLUDE_DIR utf8proc.h REQUIRED)
find_library(UTF8PROC_LIBRARY NAMES libutf8proc.a REQUIRED)
add_library(qb_utf8proc INTERFACE)
target_include_directories(qb_utf8proc SYSTEM INTERFACE ${UTF8PROC_INCLUDE_DIR})
target_compile_definitions(qb_utf8proc INTERFACE UTF8PROC_STATIC)
target_link_libraries(qb_utf8proc INTERFACE ${UTF8PROC_LIBRARY})

# Every test program runs under Wine, in a prefix of its own in the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine)
