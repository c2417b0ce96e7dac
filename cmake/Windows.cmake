# The Windows build: cross-compiled by scripts/build-windows with cmake/mingw-w64-x86_64.cmake,
# against libwavpack and GoogleTest built for mingw into the dependency cache QB_WINDOWS_DEPS.
# Its tests run under Wine through scripts/wine-run. The program itself needs the Windows platform
# layer; until that exists this builds the libraries that are portable today and their tests, and
# the Windows smoke tests.

# libwavpack from Debian's source package, library only, static, with its x64 assembly.
find_path(WAVPACK_INCLUDE_DIR wavpack/wavpack.h REQUIRED)
find_library(WAVPACK_LIBRARY NAMES libwavpack.a REQUIRED)
add_library(qb_wavpack INTERFACE)
target_include_directories(qb_wavpack SYSTEM INTERFACE ${WAVPACK_INCLUDE_DIR})
target_link_libraries(qb_wavpack INTERFACE ${WAVPACK_LIBRARY})

find_package(Threads REQUIRED)
include_directories(${CMAKE_SOURCE_DIR}/src)

# Every test executable runs under Wine with its own prefix in the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine)

add_library(qb_utf STATIC src/support/text/Utf.cpp)
# The message box the text library falls back on is portable (it writes to standard error).
add_library(qb_platform STATIC src/platform/MessageBox.cpp src/platform/ConsoleText.cpp
                               src/platform/ScreenBuffer.cpp)
target_link_libraries(qb_platform PUBLIC qb_utf)
file(GLOB text_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/support/text/*.cpp)
list(FILTER text_srcs EXCLUDE REGEX ".*/Utf\\.cpp$")
add_library(qb_text STATIC ${text_srcs})
target_link_libraries(qb_text PUBLIC qb_platform Threads::Threads)

option(QB_TESTS "build the tests" ON)
if(QB_TESTS)
  enable_testing()
  find_package(GTest CONFIG REQUIRED)
  include(GoogleTest)
  file(GLOB text_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/text/*.cpp)
  add_executable(test_text ${text_tests})
  target_include_directories(test_text PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_text PRIVATE qb_text GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(test_text DISCOVERY_TIMEOUT 120 PROPERTIES LABELS unit)
  add_subdirectory(tests/windows)
endif()
