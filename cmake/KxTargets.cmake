# The run time's headers are included as <kolvex/forms/Form.h>, inside the project as by a
# host: the build tree's include/kolvex is the source's platform/, whose folders are installed
# as include/kolvex/<folder>/ (cmake/KxInstall.cmake). So what the tests include is what a
# host gets, and a run-time folder, which has no other include root, cannot reach the system.
set(KX_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${KX_INCLUDE_ROOT})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/platform ${KX_INCLUDE_ROOT}/kolvex SYMBOLIC)

# One CMake target per folder. A folder's sources are every .cpp in it (new files need no
# edit here); a folder without sources yet is an interface target so that links stay valid.
# The system's folders (model/, hook/, ...) include one another from the source root.
function(kx_folder_library NAME DIR)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    set(KX_ROOTS ${KX_INCLUDE_ROOT})
    file(RELATIVE_PATH KX_REL ${PROJECT_SOURCE_DIR} ${DIR})
    if(NOT KX_REL MATCHES "^platform/")
        list(APPEND KX_ROOTS ${PROJECT_SOURCE_DIR})
    endif()
    file(GLOB KX_SOURCES CONFIGURE_DEPENDS ${DIR}/*.cpp)
    if(KX_SOURCES)
        add_library(${NAME} OBJECT ${KX_SOURCES})
        target_include_directories(${NAME} PUBLIC $<BUILD_INTERFACE:${KX_ROOTS}>)
        target_link_libraries(${NAME} PUBLIC ${ARG_LINKS})
    else()
        add_library(${NAME} INTERFACE)
        target_include_directories(${NAME} INTERFACE $<BUILD_INTERFACE:${KX_ROOTS}>)
        target_link_libraries(${NAME} INTERFACE ${ARG_LINKS})
    endif()
endfunction()

# Every test's time limit, in seconds: generous for a sanitized build on a loaded two-core
# machine, so that only a test that hangs reaches it (and the run goes on past it).
set(KOLVEX_TEST_TIMEOUT 300 CACHE STRING "The time limit of each test, in seconds")

# Gives each test named its time limit: the SECONDS given, else KOLVEX_TEST_TIMEOUT.
function(kx_time_limit)
    cmake_parse_arguments(ARG "" "SECONDS" "" ${ARGN})
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS ${KOLVEX_TEST_TIMEOUT})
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
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${KOLVEX_TEST_TIMEOUT} ${KX_LSAN})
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

# A part of the build that depends on a package: SWITCH is AUTO (built where the package is
# found, left out quietly otherwise), ON (configure fails, naming what to install, when it is
# missing) or OFF. RESULT is set to whether the part is built. NEEDS VAR TEXT: the part also
# needs VAR true (TEXT names it). A macro, so that the package's variables reach the caller.
macro(kx_switch SWITCH RESULT)
    cmake_parse_arguments(KX_SW "CONFIG" "PACKAGE;INSTALL" "COMPONENTS;NEEDS" ${ARGN})
    string(TOUPPER "${${SWITCH}}" KX_SW_MODE)
    if(NOT KX_SW_MODE STREQUAL "AUTO")
        if(${SWITCH})
            set(KX_SW_MODE ON)
        else()
            set(KX_SW_MODE OFF)
        endif()
    endif()
    set(${RESULT} FALSE)
    set(KX_SW_NEED TRUE)
    if(KX_SW_NEEDS)
        list(GET KX_SW_NEEDS 0 KX_SW_NEED_VAR)
        list(GET KX_SW_NEEDS 1 KX_SW_NEED_TEXT)
        set(KX_SW_NEED ${${KX_SW_NEED_VAR}})
    endif()
    if(KX_SW_MODE STREQUAL "ON" AND NOT KX_SW_NEED)
        message(FATAL_ERROR "${SWITCH}=ON needs ${KX_SW_NEED_TEXT}, which is not built")
    elseif(NOT KX_SW_MODE STREQUAL "OFF" AND KX_SW_NEED)
        set(KX_SW_FIND ${KX_SW_PACKAGE} QUIET)
        if(KX_SW_CONFIG)
            list(APPEND KX_SW_FIND CONFIG)
        endif()
        if(KX_SW_COMPONENTS)
            list(APPEND KX_SW_FIND COMPONENTS ${KX_SW_COMPONENTS})
        endif()
        find_package(${KX_SW_FIND})
        if(${KX_SW_PACKAGE}_FOUND)
            set(${RESULT} TRUE)
        elseif(KX_SW_MODE STREQUAL "ON")
            string(REPLACE ";" " " KX_SW_WHAT "${KX_SW_PACKAGE};${KX_SW_COMPONENTS}")
            string(STRIP "${KX_SW_WHAT}" KX_SW_WHAT)
            message(FATAL_ERROR "${SWITCH}=ON, but ${KX_SW_WHAT} was not found: "
                                "install ${KX_SW_INSTALL} (or set ${SWITCH}=OFF)")
        endif()
    endif()
endmacro()
