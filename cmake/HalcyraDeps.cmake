# Third-party pieces shared by every target: JUCE compiled once as a static library, the pinned
# SQLite amalgamation, and the project-wide warning and definition set.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# Debian strips JUCE's bundled codecs and curl: the system libraries stand in.
pkg_check_modules(HALCYRA_SYSLIBS REQUIRED IMPORTED_TARGET
  libcurl flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)

add_library(halcyra_options INTERFACE)
target_compile_options(halcyra_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(HALCYRA_WERROR)
  target_compile_options(halcyra_options INTERFACE -Werror)
endif()
target_include_directories(halcyra_options INTERFACE ${PROJECT_SOURCE_DIR})

# JUCE modules are header-plus-unity-source INTERFACE targets; compiling them into one static
# library keeps every test binary from rebuilding the framework.
add_library(halcyra_juce STATIC)
target_link_libraries(halcyra_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_cryptography
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::HALCYRA_SYSLIBS Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(halcyra_juce PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  JUCE_ALSA=1
  JUCE_JACK=1
  JUCE_INCLUDE_FLAC_CODE=0
  JUCE_INCLUDE_OGGVORBIS_CODE=0
  JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_USE_MP3AUDIOFORMAT=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_DONT_DECLARE_PROJECTINFO=1
  JUCE_STANDALONE_APPLICATION=1
  # Tests pump the message loop with runDispatchLoopUntil; the application itself opens every box,
  # menu and chooser asynchronously and never runs a modal loop.
  JUCE_MODAL_LOOPS_PERMITTED=1)
target_include_directories(halcyra_juce INTERFACE $<TARGET_PROPERTY:halcyra_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(halcyra_juce INTERFACE $<TARGET_PROPERTY:halcyra_juce,COMPILE_DEFINITIONS>)
set_target_properties(halcyra_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# SQLite 3.52.0 from the official amalgamation, fetched and verified by scripts/setup into the same
# cache folder it chooses here: HALCYRA_CACHE, else XDG_CACHE_HOME/halcyra, else ~/.cache/halcyra.
if(DEFINED ENV{HALCYRA_CACHE} AND NOT "$ENV{HALCYRA_CACHE}" STREQUAL "")
  set(halcyra_cache "$ENV{HALCYRA_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(halcyra_cache "$ENV{XDG_CACHE_HOME}/halcyra")
else()
  set(halcyra_cache "$ENV{HOME}/.cache/halcyra")
endif()
set(HALCYRA_SQLITE_DIR "${halcyra_cache}/sqlite-3520000" CACHE PATH "Folder holding sqlite3.c and sqlite3.h")
if(NOT EXISTS "${HALCYRA_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "SQLite amalgamation not found in ${HALCYRA_SQLITE_DIR}: run scripts/setup first")
endif()
add_library(halcyra_sqlite STATIC "${HALCYRA_SQLITE_DIR}/sqlite3.c")
target_include_directories(halcyra_sqlite SYSTEM PUBLIC "${HALCYRA_SQLITE_DIR}")
target_compile_definitions(halcyra_sqlite PRIVATE
  SQLITE_THREADSAFE=1
  SQLITE_OMIT_JSON
  SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DQS=0
  SQLITE_DEFAULT_FOREIGN_KEYS=1
  SQLITE_DEFAULT_RECURSIVE_TRIGGERS=0
  # The library's check reads the b-tree pages of the sample tables through the connection's own
  # pages (read-only: the connections are defensive).
  SQLITE_ENABLE_DBPAGE_VTAB
  # The check counts the pages of the small tables' trees, overflow pages included, through
  # SQLite's own walk of them, to find a page that nothing uses.
  SQLITE_ENABLE_DBSTAT_VTAB
  # Without it a connection that meets another's lock sleeps in whole seconds, so a write that
  # meets a read of a few milliseconds waits up to a second.
  HAVE_USLEEP=1)
target_compile_options(halcyra_sqlite PRIVATE -w)
if(HALCYRA_FUZZ)
  target_compile_options(halcyra_sqlite PRIVATE "-fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt")
  # A connection's page cache takes its pages one by one, which the sanitizer's allocator reuses,
  # instead of a first block of 20 pages that it maps and unmaps for every connection.
  target_compile_definitions(halcyra_sqlite PRIVATE SQLITE_DEFAULT_PCACHE_INITSZ=0)
endif()
target_link_libraries(halcyra_sqlite PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)

# Embeds text files (SQL scripts, fonts as Base64) as constexpr strings in a generated header.
# halcyra_embed(TARGET name NAMESPACE ns OUTPUT header.h FILES a.sql b.sql)
function(halcyra_embed)
  cmake_parse_arguments(E "" "TARGET;NAMESPACE;OUTPUT" "FILES" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/generated/${E_OUTPUT}")
  set(inputs)
  foreach(f IN LISTS E_FILES)
    list(APPEND inputs "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
  endforeach()
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNS=${E_NAMESPACE} "-DINPUTS=${inputs}"
            -P "${PROJECT_SOURCE_DIR}/cmake/Embed.cmake"
    DEPENDS ${inputs} "${PROJECT_SOURCE_DIR}/cmake/Embed.cmake"
    VERBATIM)
  target_sources(${E_TARGET} PRIVATE "${out}")
  target_include_directories(${E_TARGET} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated")
endfunction()

# A GoogleTest binary registered with CTest.
# halcyra_test(name [FOCUS] [ALONE pattern] [JACK pattern] SOURCES ... LIBS ...)
# FOCUS: its tests type into windows and rely on the keyboard focus, which another program's
# window can take away: each test process runs on an X display of its own (tests/support/
# OwnDisplay), and its tests run while no other test runs. ALONE: only the tests the GoogleTest
# pattern names run while no other test runs (clicks through the display server need their window
# alone on screen). JACK: the tests the pattern names start a private JACK server, one at a time
# per user (tests/audio/JackServer); CTest runs them one at a time too, so that none spends its
# time limit waiting for another's server.
function(halcyra_test name)
  cmake_parse_arguments(T "GUI;FOCUS" "ALONE;JACK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} halcyra_options GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  set(serial FALSE)
  if(T_FOCUS)
    set(serial TRUE)
    target_sources(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/OwnDisplay.cpp"
                                   "${PROJECT_SOURCE_DIR}/tests/support/InputFocus.cpp")
    target_compile_definitions(${name} PRIVATE HALCYRA_FOCUS_TESTS=1)
    target_link_libraries(${name} PRIVATE X11)
  endif()
  # In a debug build the framework reports a failed assertion or a leaked object on stderr and goes
  # on; either one fails the test.
  set(faults "JUCE Assertion failure|Leaked objects detected")
  set(taken)
  if(T_ALONE)
    gtest_discover_tests(${name} TEST_FILTER "${T_ALONE}" DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${name}" RUN_SERIAL TRUE
      FAIL_REGULAR_EXPRESSION "${faults}")
    list(APPEND taken "${T_ALONE}")
  endif()
  if(T_JACK)
    set(jack_filter "${T_JACK}")
    if(T_ALONE)
      string(APPEND jack_filter "-${T_ALONE}")
    endif()
    gtest_discover_tests(${name} TEST_FILTER "${jack_filter}" DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${name}"
      RUN_SERIAL ${serial} RESOURCE_LOCK jack FAIL_REGULAR_EXPRESSION "${faults}")
    list(APPEND taken "${T_JACK}")
  endif()
  set(rest)
  if(taken)
    list(JOIN taken ":" taken_filter)
    set(rest TEST_FILTER "-${taken_filter}")
  endif()
  gtest_discover_tests(${name} ${rest} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${name}" RUN_SERIAL ${serial}
    FAIL_REGULAR_EXPRESSION "${faults}")
endfunction()
