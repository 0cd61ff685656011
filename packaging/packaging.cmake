# The Debian package (cpack in the build directory, or scripts/package). Its dependencies come from what the
# binaries link, worked out by dpkg-shlibdeps; only what Qt loads at run time is named here.

# Debian's documentation files: the copyright and the changelog, compressed as Debian installs them.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/talvix)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND ${GZIP} -9n --stdout ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${changelog}
    DEPENDS packaging/changelog
    VERBATIM)
add_custom_target(talvix-package-docs DEPENDS ${changelog})
add_dependencies(talvix-desktop-files talvix-package-docs)
install(FILES packaging/copyright ${changelog} DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Talvix crypto portfolio service")
# Lines of at most 72 characters: Debian tools show the description as it is written.
set(CPACK_PACKAGE_DESCRIPTION
    "Talvix shows and manages, in one window and a tray item, what a user of
the Talvix web service holds: watch-only and deposit wallets, exchange
accounts reached through API keys that the service holds, a spot trading
desk with a live order book, markets with charts and price alerts, a
notification feed with desktop notifications, trading statistics, goals
and achievements, a trader leaderboard, a feedback board and support
chat.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Talvix developers <packaging@talvix.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://talvix.app)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${TALVIX_PRIVATE_LIBDIR})
# Plugins Qt loads at run time, which no binary links: the X11 platform, and the Wayland one where the
# desktop runs Wayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)
