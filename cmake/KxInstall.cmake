# What `cmake --install` puts under the prefix: the run time and the Qt backend in the library
# folder, the control library and Harnix (with its stored form, which it reads from beside
# itself) in a folder of their own, the tools, the installed headers and a CMake package.
# Everything finds its libraries relative to where it stands, so any prefix works.
include(CMakePackageConfigHelpers)

set(KX_PKG_DIR ${CMAKE_INSTALL_LIBDIR}/${KX_PKG_FOLDER}) # libKolvex.so and Harnix
set(KX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kolvex)
set(KX_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/kolvex)
file(RELATIVE_PATH KX_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH KX_PKG_TO_LIB /${KX_PKG_DIR} /${CMAKE_INSTALL_LIBDIR})

# The headers keep their paths (#include "platform/forms/Form.h"), under include/kolvex;
# internal/ folders stay behind.
target_include_directories(kxrt INTERFACE $<INSTALL_INTERFACE:${KX_INCLUDE_DIR}>)
# A build without the Qt backend installs none of its headers.
set(KX_HEADERS_LEFT PATTERN "internal" EXCLUDE)
if(NOT TARGET kxqt)
    list(APPEND KX_HEADERS_LEFT PATTERN "qt" EXCLUDE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform DESTINATION ${KX_INCLUDE_DIR}
        FILES_MATCHING PATTERN "*.h" ${KX_HEADERS_LEFT})

set(KX_EXPORTED kxrt)
set_target_properties(kxrt PROPERTIES INSTALL_RPATH "$ORIGIN")
if(TARGET kxqt)
    target_include_directories(kxqt INTERFACE $<INSTALL_INTERFACE:${KX_INCLUDE_DIR}>)
    set_target_properties(kxqt PROPERTIES INSTALL_RPATH "$ORIGIN")
    list(APPEND KX_EXPORTED kxqt)
endif()
install(TARGETS ${KX_EXPORTED} EXPORT KolvexTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Runtime)

set_target_properties(Kolvex PROPERTIES INSTALL_RPATH "$ORIGIN/${KX_PKG_TO_LIB}")
install(TARGETS Kolvex LIBRARY DESTINATION ${KX_PKG_DIR})
foreach(TOOL kolvex-layout kolvex-reg kolvex-regsvr)
    if(TARGET ${TOOL})
        set_target_properties(${TOOL} PROPERTIES INSTALL_RPATH "$ORIGIN/${KX_BIN_TO_LIB}")
        install(TARGETS ${TOOL} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
if(TARGET harnix)
    # Harnix finds the control library beside itself; bin/harnix points there.
    set_target_properties(harnix PROPERTIES INSTALL_RPATH "$ORIGIN/${KX_PKG_TO_LIB}")
    install(TARGETS harnix RUNTIME DESTINATION ${KX_PKG_DIR})
    install(FILES ${PROJECT_SOURCE_DIR}/testhost/frmTestHost.kxform DESTINATION ${KX_PKG_DIR})
    file(RELATIVE_PATH KX_BIN_TO_PKG /${CMAKE_INSTALL_BINDIR} /${KX_PKG_DIR})
    file(CREATE_LINK ${KX_BIN_TO_PKG}/harnix ${PROJECT_BINARY_DIR}/harnix.link SYMBOLIC)
    install(FILES ${PROJECT_BINARY_DIR}/harnix.link DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME harnix)
endif()

install(EXPORT KolvexTargets NAMESPACE Kolvex:: DESTINATION ${KX_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KolvexConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KolvexConfig.cmake INSTALL_DESTINATION ${KX_CMAKE_DIR}
                              PATH_VARS KX_PKG_DIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KolvexConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KolvexConfig.cmake ${PROJECT_BINARY_DIR}/KolvexConfigVersion.cmake
        DESTINATION ${KX_CMAKE_DIR})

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
    install(FILES ${PROJECT_BINARY_DIR}/${PC}.pc DESTINATION ${KX_PC_DIR})
endforeach()

# cpack -G DEB in the build folder: a package for /usr, its dependencies read from the
# libraries and programs by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME kolvex)
set(CPACK_PACKAGE_VENDOR "Kolvex")
set(CPACK_PACKAGE_CONTACT "Kolvex developers <kolvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "List view column add-on library, its run time and the Harnix test program")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SQLite is opened at run time, where dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-0")
if(KX_PYTHON_FOUND)
    # The Python module imports PyQt6 and is built for this one Python version.
    math(EXPR KX_PYTHON_NEXT "${Python_VERSION_MINOR} + 1")
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", python3-pyqt6, python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), "
           "python3 (<< ${Python_VERSION_MAJOR}.${KX_PYTHON_NEXT})")
endif()
set(CPACK_STRIP_FILES ON)
# Our own libraries are in the package: dpkg-shlibdeps looks for them in the staged tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/_CPack_Packages)
# A program built against the package needs Qt's development files (for Kolvex::kxqt) and
# CMake; the headers include nothing else.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-base-dev, cmake")
if(PROJECT_IS_TOP_LEVEL)
    include(CPack)
endif()
