# A Debian package of what `cmake --install` puts in place: `cpack -G DEB` in a build directory
# (scripts/package builds a release and runs it). The library dependencies are worked out from
# the installed binary by dpkg-shlibdeps, so they follow whatever the build machine links.
set(CPACK_PACKAGE_NAME inkwarden)
set(CPACK_PACKAGE_VENDOR "Tarnbridge")
set(CPACK_PACKAGE_CONTACT "Tarnbridge <inkwarden@tarnbridge.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reader for Markdown documents")
set(CPACK_PACKAGE_DESCRIPTION
  "Inkwarden shows Markdown files as styled pages, follows them as an editor saves them and keeps a timeline of the documents you opened.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY inkwarden)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarnbridge.com/inkwarden")
# The icon theme the window's symbolic icons come from.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adwaita-icon-theme")
include(CPack)
