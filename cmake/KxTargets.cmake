# One CMake target per folder. A folder's sources are every .cpp in it (new files need no
# edit here); a folder without sources yet is an interface target so that links stay valid.
function(kx_folder_library NAME DIR)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB KX_SOURCES CONFIGURE_DEPENDS ${DIR}/*.cpp)
    if(KX_SOURCES)
        add_library(${NAME} OBJECT ${KX_SOURCES})
        target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${NAME} PUBLIC ${ARG_LINKS})
    else()
        add_library(${NAME} INTERFACE)
        target_include_directories(${NAME} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${NAME} INTERFACE ${ARG_LINKS})
    endif()
endfunction()

# Every test's time limit, in seconds: generous for a sanitized build on a loaded two-core
# machine, so that only a test that hangs reaches it (and the run goes on past it).
set(KX_TEST_TIMEOUT 300 CACHE STRING "The time limit of each test, in seconds")

# Gives each test named its time limit: the SECONDS given, else KX_TEST_TIMEOUT.
function(kx_time_limit)
    cmake_parse_arguments(ARG "" "SECONDS" "" ${ARGN})
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS ${KX_TEST_TIMEOUT})
    endif()
    set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES TIMEOUT ${ARG_SECONDS})
endfunction()

# A GoogleTest program of one test folder, registered with CTest test by test.
function(kx_test NAME DIR)
    cmake_parse_arguments(ARG "" "LSAN_SUPPRESSIONS" "LINKS" ${ARGN})
    file(GLOB KX_SOURCES CONFIGURE_DEPENDS ${DIR}/*.cpp)
    if(NOT KX_SOURCES)
        return()
    endif()
    add_executable(${NAME} ${KX_SOURCES})
    target_include_directories(${NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${NAME} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock Threads::Threads)
    # A folder that needs its own main (an application object first) has a main.cpp.
    if(NOT EXISTS ${DIR}/main.cpp)
        target_link_libraries(${NAME} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${NAME} PRIVATE KX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KX_BIN_DIR="${KX_BIN_DIR}")
    # A test program may name leak reports of other libraries' one-time allocations to ignore.
    set(KX_LSAN "")
    if(ARG_LSAN_SUPPRESSIONS)
        set(KX_LSAN ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${ARG_LSAN_SUPPRESSIONS}")
    endif()
    # Listing a sanitized program's tests on a loaded machine can take longer than the
    # default 5 s.
    gtest_discover_tests(${NAME} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${KX_TEST_TIMEOUT} ${KX_LSAN})
endfunction()

# Our shared libraries bind calls to their own functions inside themselves: the dynamic linker
# then looks up far fewer symbols as a program starts (vtables, function addresses), and the
# data they share (inline statics, type information) still resolves to one copy per process.
function(kx_shared_library NAME)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_link_options(${NAME} PRIVATE "LINKER:-Bsymbolic-functions")
    endif()
    # libNAME.so.1 as the SONAME: a program built against this major version needs it.
    set_target_properties(${NAME} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()
