# Read by CPack once per generator: only the tarball keeps its files under a top folder.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The server is packaged for Debian only: its service unit names /usr/bin, the tarball's prefix
  # is /usr/local.
  set(CPACK_COMPONENTS_ALL game)
endif()
# CPack puts the project's synopsis in front of every Debian package's description; each
# package's description (cmake/package.cmake) already begins with its own, and CPack leaves the
# default synopsis out.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
