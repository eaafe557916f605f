# What `cmake --install` puts under the prefix: the run time and the Qt backend in the library
# folder, the control library and Harnix (with its stored form, which it reads from beside
# itself) in a folder of their own, the tools, the installed headers and a CMake package.
# Everything finds its libraries relative to where it stands, so any prefix works.
include(CMakePackageConfigHelpers)

set(KX_PKG_DIR ${CMAKE_INSTALL_LIBDIR}/${KX_PKG_FOLDER}) # libKolvex.so and Harnix
set(KX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kolvex)
set(KX_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/kolvex) # platform/'s folders, under one prefix
file(RELATIVE_PATH KX_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH KX_PKG_TO_LIB /${KX_PKG_DIR} /${CMAKE_INSTALL_LIBDIR})

# A host includes <kolvex/forms/Form.h>: only kolvex/ lands in its include namespace.
# internal/ folders stay behind.
target_include_directories(kxrt INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# A build without the Qt backend installs none of its headers.
set(KX_HEADERS_LEFT PATTERN "internal" EXCLUDE)
if(NOT TARGET kxqt)
    list(APPEND KX_HEADERS_LEFT PATTERN "qt" EXCLUDE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION ${KX_INCLUDE_DIR} COMPONENT Development
        FILES_MATCHING PATTERN "*.h" ${KX_HEADERS_LEFT})

set(KX_EXPORTED kxrt)
set_target_properties(kxrt PROPERTIES INSTALL_RPATH "$ORIGIN")
if(TARGET kxqt)
    set_target_properties(kxqt PROPERTIES INSTALL_RPATH "$ORIGIN")
    list(APPEND KX_EXPORTED kxqt)
endif()
install(TARGETS ${KX_EXPORTED} EXPORT KolvexTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development)

set_target_properties(Kolvex PROPERTIES INSTALL_RPATH "$ORIGIN/${KX_PKG_TO_LIB}")
# The container opens the control library by its unversioned name: all three stay together.
install(TARGETS Kolvex LIBRARY DESTINATION ${KX_PKG_DIR} COMPONENT Runtime NAMELINK_COMPONENT Runtime)
foreach(TOOL kolvex-layout kolvex-reg kolvex-regsvr)
    if(TARGET ${TOOL})
        set_target_properties(${TOOL} PROPERTIES INSTALL_RPATH "$ORIGIN/${KX_BIN_TO_LIB}")
        install(TARGETS ${TOOL} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
    endif()
endforeach()
if(TARGET harnix)
    # Harnix finds the control library beside itself; bin/harnix points there.
    set_target_properties(harnix PROPERTIES INSTALL_RPATH "$ORIGIN/${KX_PKG_TO_LIB}")
    install(TARGETS harnix RUNTIME DESTINATION ${KX_PKG_DIR} COMPONENT Tools)
    install(FILES ${PROJECT_SOURCE_DIR}/testhost/frmTestHost.kxform DESTINATION ${KX_PKG_DIR} COMPONENT Tools)
    file(RELATIVE_PATH KX_BIN_TO_PKG /${CMAKE_INSTALL_BINDIR} /${KX_PKG_DIR})
    file(CREATE_LINK ${KX_BIN_TO_PKG}/harnix ${PROJECT_BINARY_DIR}/harnix.link SYMBOLIC)
    install(FILES ${PROJECT_BINARY_DIR}/harnix.link DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME harnix
            COMPONENT Tools)
endif()

install(EXPORT KolvexTargets NAMESPACE Kolvex:: DESTINATION ${KX_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KolvexConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KolvexConfig.cmake INSTALL_DESTINATION ${KX_CMAKE_DIR}
                              PATH_VARS KX_PKG_DIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KolvexConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KolvexConfig.cmake ${PROJECT_BINARY_DIR}/KolvexConfigVersion.cmake
        DESTINATION ${KX_CMAKE_DIR} COMPONENT Development)

# pkg-config files, for programs built by qmake or Meson; relative to where they are installed,
# as the rest, so that any prefix works.
set(KX_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH KX_PC_TO_PREFIX /${KX_PC_DIR} /)
string(REGEX REPLACE "/$" "" KX_PC_TO_PREFIX "${KX_PC_TO_PREFIX}")
set(KX_PC_FILES kolvex)
if(TARGET kxqt)
    list(APPEND KX_PC_FILES kolvex-qt)
endif()
foreach(PC ${KX_PC_FILES})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/${PC}.pc.in ${PROJECT_BINARY_DIR}/${PC}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${PC}.pc DESTINATION ${KX_PC_DIR} COMPONENT Development)
endforeach()

# cpack -G DEB in the build folder: the packages of a library, for /usr, one per component,
# their dependencies on other packages read from the libraries and programs by dpkg-shlibdeps
# (our own libraries, which it cannot place, are named below).
if(NOT PROJECT_IS_TOP_LEVEL)
    return()
endif()
set(KX_DEB_RUNTIME libkolvex${PROJECT_VERSION_MAJOR})
set(KX_DEB_PACKAGES Runtime ${KX_DEB_RUNTIME} Development libkolvex-dev Tools kolvex-tools)
if(KX_PYTHON_FOUND)
    list(APPEND KX_DEB_PACKAGES Python python3-kolvex)
endif()
set(KX_DEB_CONTACT "Kolvex developers <kolvex@example.org>")
# Each package has its copyright notice and changelog where Debian's policy puts them.
set(KX_DEB_DOCS ${PROJECT_BINARY_DIR}/deb-docs)
file(WRITE ${KX_DEB_DOCS}/copyright
     "Kolvex\n\nCopyright 2027 the Kolvex developers.\n\n"
     "The license of Kolvex is not stated yet: ask the developers before you redistribute it.\n")
file(WRITE ${KX_DEB_DOCS}/changelog
     "kolvex (${PROJECT_VERSION}) unstable; urgency=medium\n\n  * Kolvex ${PROJECT_VERSION}.\n\n"
     " -- ${KX_DEB_CONTACT}  Mon, 04 Jan 2027 00:00:00 +0000\n")
execute_process(COMMAND gzip -9nf ${KX_DEB_DOCS}/changelog RESULT_VARIABLE KX_GZIP_FAILED)
set(KX_DEB_DOC_FILES ${KX_DEB_DOCS}/copyright)
if(NOT KX_GZIP_FAILED)
    list(APPEND KX_DEB_DOC_FILES ${KX_DEB_DOCS}/changelog.gz)
endif()
set(CPACK_COMPONENTS_ALL "")
while(KX_DEB_PACKAGES)
    list(POP_FRONT KX_DEB_PACKAGES KX_COMPONENT KX_PACKAGE)
    list(APPEND CPACK_COMPONENTS_ALL ${KX_COMPONENT})
    string(TOUPPER ${KX_COMPONENT} KX_UPPER)
    set(CPACK_DEBIAN_${KX_UPPER}_PACKAGE_NAME ${KX_PACKAGE})
    install(FILES ${KX_DEB_DOC_FILES}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${KX_PACKAGE} COMPONENT ${KX_COMPONENT} EXCLUDE_FROM_ALL)
endwhile()

set(CPACK_PACKAGE_NAME kolvex)
set(CPACK_PACKAGE_VENDOR "Kolvex")
set(CPACK_PACKAGE_CONTACT ${KX_DEB_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Our own libraries: dpkg-shlibdeps finds them in the shared libraries' staged tree, and
# leaves them to the dependency on that package named below.
set(CPACK_PACKAGE_FILE_NAME kolvex-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${PROJECT_BINARY_DIR}/_CPack_Packages/${CMAKE_SYSTEM_NAME}/DEB/${CPACK_PACKAGE_FILE_NAME}/Runtime/usr/${CMAKE_INSTALL_LIBDIR})
set(KX_DEB_SAME "${KX_DEB_RUNTIME} (= ${PROJECT_VERSION})")

set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "List view column add-on library: its shared libraries
Kolvex adds a column add-on to list views: it hides columns without removing
them, keeps hidden columns closed while the user drags and resizes the header,
offers a Field Chooser from a right click on the header and keeps column
layouts in a binary layout file.
.
This package holds the run time, its Qt 6 Widgets backend and the control
library.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The run time and the Qt backend are the libraries others link to; SQLite is opened at run
# time, where dpkg-shlibdeps cannot see it.
# Their shlibs file, and the ldconfig trigger of a package with libraries in /usr/lib.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
file(WRITE ${KX_DEB_DOCS}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${KX_DEB_DOCS}/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libsqlite3-0")

set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "List view column add-on library: development files
Kolvex adds a column add-on to list views and to a Qt program's own
QHeaderView.
.
This package holds the headers, the CMake package (find_package(Kolvex)) and
the pkg-config files kolvex and kolvex-qt. Programs using it are compiled as
C++20.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# Headers include nothing beyond the C++ library and Qt: Qt's development files suffice.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${KX_DEB_SAME}, qt6-base-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "cmake, pkg-config")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)

set(CPACK_COMPONENT_TOOLS_DESCRIPTION "List view column add-on library: Harnix and the tools
Kolvex adds a column add-on to list views.
.
This package holds Harnix, the test program (a form with a list, played by a
user or a script), kolvex-layout (shows and edits layout files), kolvex-reg
(the registry store) and kolvex-regsvr (registers control libraries).")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${KX_DEB_SAME}")

if(KX_PYTHON_FOUND)
    set(CPACK_COMPONENT_PYTHON_DESCRIPTION "List view column add-on library: Python 3 module for PyQt6
Kolvex adds a column add-on to list views; the module kolvex attaches it to
the header of a PyQt6 program's own views.")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    # The module imports PyQt6 and is built for this one Python version.
    math(EXPR KX_PYTHON_NEXT "${Python_VERSION_MINOR} + 1")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${KX_DEB_SAME}, python3-pyqt6, "
        "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${KX_PYTHON_NEXT})")
    string(REPLACE ";" "" CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS}")
endif()
include(CPack)
