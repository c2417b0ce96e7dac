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

# The platform's portable parts (src/platform/*.cpp: the lossless conversion, the message box
# the text library falls back on, the screen buffer and console logic) and its Windows
# implementations (src/platform/windows/, as far as they exist).
file(GLOB platform_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/*.cpp
     ${CMAKE_SOURCE_DIR}/src/platform/windows/*.cpp)
add_library(qb_platform STATIC ${platform_srcs})
file(GLOB text_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/support/text/*.cpp)
add_library(qb_text STATIC ${text_srcs})
target_link_libraries(qb_text PUBLIC qb_platform Threads::Threads)

option(QB_TESTS "build the tests" ON)
if(QB_TESTS)
  enable_testing()
  find_package(GTest CONFIG REQUIRED)
  include(GoogleTest)
  # The text library takes path shapes and file streams from the platform (Paths, FileStream),
  # and its tests a temporary folder from the fixtures: they link once src/platform/windows/
  # implements those.
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/platform/windows/Paths.cpp AND
     EXISTS ${CMAKE_SOURCE_DIR}/src/platform/windows/FileStream.cpp)
    file(GLOB text_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/text/*.cpp)
    add_executable(test_text ${text_tests})
    target_include_directories(test_text PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(test_text PRIVATE qb_text GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(test_text DISCOVERY_TIMEOUT 120 PROPERTIES LABELS unit)
  else()
    message(STATUS "test_text waits for src/platform/windows/{Paths,FileStream}.cpp")
  endif()
  add_subdirectory(tests/windows)
endif()
