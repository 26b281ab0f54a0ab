# The Debian package and the tarball, made by CPack from the install rules (scripts/package).
set(VESSAMIRE_MAINTAINER "The Vessamire team <team@vessamire.example.org>" CACHE STRING
  "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME vessamire)
set(CPACK_PACKAGE_VENDOR "The Vessamire team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VESSAMIRE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL https://vessamire.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pixel-art puzzle game about mending hearts")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
# Packages are made per component (see COMPONENT in cmake/install.cmake): "game" is the vessamire
# package and the tarball, "server" the vessamire-stats package for operators (Debian only, see
# packaging/cpack_options.cmake). A component without a package described here is left out.
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME vessamire)
set(CPACK_ARCHIVE_GAME_FILE_NAME vessamire-${PROJECT_VERSION}-Linux)
# The tarball unpacks into one folder of its own (packaging/cpack_options.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/cpack_options.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# Native package: the game and its packaging live in one tree, so the version has no revision
# and the changelog is share/doc/vessamire/changelog.gz.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Found from the binaries by dpkg-shlibdeps, never typed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The synopsis line is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended text below it.
set(CPACK_PACKAGE_DESCRIPTION "Each level of Vessamire is a small board of hearts and cogs. Clicking a cog
turns the block of hearts around it a quarter turn clockwise, and a level is
solved when every heart is upright. Every level has a best-possible number of
clicks to beat, and a short story is told a line per level across 37 levels.
.
The package also holds vessamire-levels, the level designer's tool, which
builds level packs and proves each level's best-possible count.")
# Each Debian package's description starts with its own synopsis (packaging/cpack_options.cmake
# keeps CPack from putting the game's in front of both).
set(CPACK_DEBIAN_GAME_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")

# The statistics server, for whoever runs the game's server: a network daemon, not a game.
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME vessamire-stats)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_SOURCE vessamire)
# The maintainer scripts make its system user (adduser) and enable the service.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/stats/postinst ${CMAKE_SOURCE_DIR}/packaging/stats/prerm
  ${CMAKE_SOURCE_DIR}/packaging/stats/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "statistics server for the puzzle game Vessamire
The server the game Vessamire reports to. It hands out anonymous player ids,
checks every reported solve by replaying its clicks with the game's own rules,
and serves the daily statistics document: per level a histogram of verified
results and the best known counts. Data is kept in SQLite or PostgreSQL, and
an operator's dashboard is served at the root address.
.
The package runs it as a systemd service under its own system user, with its
database in /var/lib/vessamire-stats, listening on 127.0.0.1:8080.")

include(CPack)
