# libdeflate for the Windows build, which Debian packages for Linux alone:
# Debian's own source package, fetched once while configuring and compiled
# here as a static library with the cross compiler and its own Makefile's
# optimisation flags (its warnings stay its own). Gives the target
# Libdeflate::Libdeflate, as on Linux.
enable_language(C)

set(KELVO_LIBDEFLATE_PACKAGE libdeflate CACHE STRING "Debian's source package of libdeflate")
set(fetch_dir "${CMAKE_BINARY_DIR}/libdeflate")
execute_process(
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source" ${KELVO_LIBDEFLATE_PACKAGE}
            "${fetch_dir}"
    RESULT_VARIABLE fetch_result)
if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "Could not fetch Debian's source package ${KELVO_LIBDEFLATE_PACKAGE}")
endif()
# The source folder is kept for its notice, which goes into the Windows
# packages' LICENSE.txt.
file(REAL_PATH "${fetch_dir}/source/tree" KELVO_LIBDEFLATE_SOURCE_DIR)
# Its Makefile's library sources: every C file under lib/, the processors'
# feature probes included (the one that does not match compiles to nothing).
file(GLOB libdeflate_sources CONFIGURE_DEPENDS "${KELVO_LIBDEFLATE_SOURCE_DIR}/lib/*.c"
     "${KELVO_LIBDEFLATE_SOURCE_DIR}/lib/*/*.c")
add_library(kelvo_libdeflate STATIC ${libdeflate_sources})
target_include_directories(kelvo_libdeflate SYSTEM PUBLIC "${KELVO_LIBDEFLATE_SOURCE_DIR}")
set_target_properties(kelvo_libdeflate PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_compile_options(kelvo_libdeflate PRIVATE -O2 -fomit-frame-pointer -fvisibility=hidden -w)
target_compile_definitions(kelvo_libdeflate PRIVATE _ANSI_SOURCE)
add_library(Libdeflate::Libdeflate ALIAS kelvo_libdeflate)
