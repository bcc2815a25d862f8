# libpng for the Windows tests' oracle, which Debian packages for Linux alone:
# Debian's own source package, fetched once while configuring and cross-built
# as a static library while building, with the same toolchain and mingw zlib.
# Gives the imported target PNG::PNG that find_package(PNG) gives elsewhere.
include(ExternalProject)

set(KELVO_LIBPNG_PACKAGE libpng1.6 CACHE STRING "Debian's source package of libpng")
set(fetch_dir "${CMAKE_BINARY_DIR}/libpng")
execute_process(
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source" ${KELVO_LIBPNG_PACKAGE} "${fetch_dir}"
    RESULT_VARIABLE fetch_result)
if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "Could not fetch Debian's source package ${KELVO_LIBPNG_PACKAGE}")
endif()
file(REAL_PATH "${fetch_dir}/source/tree" libpng_source)

# The sub-build runs in a folder of its own, where a relative name means nothing.
file(REAL_PATH "${CMAKE_TOOLCHAIN_FILE}" toolchain BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")

set(prefix "${fetch_dir}/install")
set(library "${prefix}/lib/libpng16.a")
ExternalProject_Add(kelvo_libpng
    SOURCE_DIR "${libpng_source}"
    BINARY_DIR "${fetch_dir}/build"
    INSTALL_DIR "${prefix}"
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${toolchain}
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
        -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
        -DSKIP_INSTALL_EXPORT=ON
    BUILD_BYPRODUCTS "${library}"
    EXCLUDE_FROM_ALL ON)

# An imported target's include folder must exist when the build is generated.
file(MAKE_DIRECTORY "${prefix}/include")
add_library(PNG::PNG STATIC IMPORTED GLOBAL)
set_target_properties(PNG::PNG PROPERTIES
    IMPORTED_LOCATION "${library}"
    INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include"
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
add_dependencies(PNG::PNG kelvo_libpng)
