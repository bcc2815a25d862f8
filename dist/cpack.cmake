# The Debian package: `make package` configures a Release build for /usr and
# runs CPack with this configuration.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VENDOR "The Kelvo developers")
set(CPACK_PACKAGE_CONTACT "Kelvo maintainers <maintainers@users.noreply.c-seed-45c3560d.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Windows bitmap files to PNG files")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvo turns Windows bitmap (BMP) files into PNG files. Drop bitmap files on
its window, or open them with Kelvo from the file manager, and a PNG file of
the same name appears beside each one. The row filter, compression level,
interlacing and whether the PNG takes over the bitmap's time stamp can be
chosen. The window and its messages are in Japanese.

kelvo-convert does the same conversion from the command line, for scripts
and whole folders.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the executables link come from dpkg-shlibdeps. Qt's xcb
# platform plugin ships in libqt6gui6 on Debian 12, which that list holds;
# the window's Japanese font is loaded by name and Qt's Japanese texts are a
# translation file, so neither shows up there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

include(CPack)
