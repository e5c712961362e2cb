# Debian packages, built by cpack (`cmake --build --preset default --target debs`, which `make package`
# runs) into build/default/packages:
#   rummy         the game: /usr/games/rummy, its desktop entry, icons painted by the game's art, AppStream
#                 metadata and a manual page; the fonts are fonts-dejavu-core's, linked beside the binary
#   rummy-server  the server: /usr/sbin/rummy-server, a hardened systemd unit running as its own system
#                 user, /var/lib/rummy-server for its data, /etc/default/rummy-server for its RUMMY_*
#                 settings, and the browser build (the web preset's build/web/play) under
#                 /usr/share/rummy-server/play, served at /play/
# The files of packaging/ are the packages' own; this file puts them in place.

set(RUMMY_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(RUMMY_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/packaging)
set(RUMMY_APP_ID org.rummy.Rummy)
set(RUMMY_WEB_PAGE ${PROJECT_SOURCE_DIR}/build/web/play)
get_filename_component(RUMMY_FONT_FOLDER ${RUMMY_FONT_FILE} DIRECTORY)

# Dates from SOURCE_DATE_EPOCH when it is set, so that a build of the same sources gives the same files.
string(TIMESTAMP RUMMY_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP RUMMY_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(RUMMY_VERSION ${PROJECT_VERSION})

# ---- files made from packaging/ -------------------------------------------------------------------------

foreach(file rummy.6 rummy-server.8 changelog ${RUMMY_APP_ID}.metainfo.xml)
  configure_file(${RUMMY_PACKAGING_DIR}/${file} ${RUMMY_PACKAGE_STAGE}/${file} @ONLY)
endforeach()

# Manual pages and the changelog go gzipped (-n: no name or time inside, the same bytes every build).
set(gzipped)
foreach(file rummy.6 rummy-server.8 changelog)
  add_custom_command(OUTPUT ${RUMMY_PACKAGE_STAGE}/${file}.gz
    COMMAND gzip -9 -n -k -f ${RUMMY_PACKAGE_STAGE}/${file}
    DEPENDS ${RUMMY_PACKAGE_STAGE}/${file}
    COMMENT "Compressing ${file} for the packages")
  list(APPEND gzipped ${RUMMY_PACKAGE_STAGE}/${file}.gz)
endforeach()

set(RUMMY_ICON_SIZES 48 64 128 256 512)
set(icons)
foreach(size IN LISTS RUMMY_ICON_SIZES)
  set(icon ${RUMMY_PACKAGE_STAGE}/icons/${size}x${size}/rummy.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${RUMMY_PACKAGE_STAGE}/icons/${size}x${size}
    COMMAND rummy-icons ${icon} ${size}
    DEPENDS rummy-icons
    COMMENT "Painting the ${size} px icon")
  list(APPEND icons ${icon})
endforeach()

# The game finds its fonts in an "assets" folder beside its binary; in the package they are links to the
# system's fonts. /usr/games/rummy is a link to the binary, so the binary's folder is the private one.
file(MAKE_DIRECTORY ${RUMMY_PACKAGE_STAGE}/assets)
file(RELATIVE_PATH fonts_from_assets /usr/lib/games/rummy/assets ${RUMMY_FONT_FOLDER})
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  file(CREATE_LINK ${fonts_from_assets}/${font} ${RUMMY_PACKAGE_STAGE}/assets/${font} SYMBOLIC)
endforeach()
# The fallback for names in Chinese and Japanese, recommended: without it they show as '?'.
get_filename_component(fallback_font_name ${RUMMY_FALLBACK_FONT_FILE} NAME)
file(RELATIVE_PATH fallback_from_assets /usr/lib/games/rummy/assets ${RUMMY_FALLBACK_FONT_FILE})
file(CREATE_LINK ${fallback_from_assets} ${RUMMY_PACKAGE_STAGE}/assets/${fallback_font_name} SYMBOLIC)
file(CREATE_LINK ../lib/games/rummy/rummy ${RUMMY_PACKAGE_STAGE}/rummy SYMBOLIC)

# Maintainer scripts under the names dpkg gives them.
file(MAKE_DIRECTORY ${RUMMY_PACKAGE_STAGE}/server-control)
set(server_control)
foreach(script postinst prerm postrm conffiles)
  file(COPY_FILE ${RUMMY_PACKAGING_DIR}/rummy-server.${script} ${RUMMY_PACKAGE_STAGE}/server-control/${script})
  list(APPEND server_control ${RUMMY_PACKAGE_STAGE}/server-control/${script})
endforeach()

# ---- the game -------------------------------------------------------------------------------------------

install(TARGETS rummy RUNTIME DESTINATION lib/games/rummy COMPONENT game)
install(FILES ${RUMMY_PACKAGE_STAGE}/assets/DejaVuSans.ttf ${RUMMY_PACKAGE_STAGE}/assets/DejaVuSans-Bold.ttf
              ${RUMMY_PACKAGE_STAGE}/assets/${fallback_font_name}
        DESTINATION lib/games/rummy/assets COMPONENT game)
install(FILES ${RUMMY_PACKAGE_STAGE}/rummy DESTINATION games COMPONENT game)
install(FILES ${RUMMY_PACKAGING_DIR}/${RUMMY_APP_ID}.desktop DESTINATION share/applications COMPONENT game)
install(FILES ${RUMMY_PACKAGE_STAGE}/${RUMMY_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT game)
foreach(size IN LISTS RUMMY_ICON_SIZES)
  install(FILES ${RUMMY_PACKAGE_STAGE}/icons/${size}x${size}/rummy.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT game)
endforeach()
install(FILES ${RUMMY_PACKAGE_STAGE}/rummy.6.gz DESTINATION share/man/man6 COMPONENT game)
install(FILES ${RUMMY_PACKAGE_STAGE}/changelog.gz ${RUMMY_PACKAGING_DIR}/copyright
        DESTINATION share/doc/rummy COMPONENT game)

# ---- the server -----------------------------------------------------------------------------------------

install(TARGETS rummy-server RUNTIME DESTINATION sbin COMPONENT server)
install(FILES ${RUMMY_PACKAGING_DIR}/rummy-server.service DESTINATION /lib/systemd/system COMPONENT server)
install(FILES ${RUMMY_PACKAGING_DIR}/rummy-server.default DESTINATION /etc/default RENAME rummy-server
        COMPONENT server)
install(CODE "
  if(NOT EXISTS \"${RUMMY_WEB_PAGE}/rummy.wasm\" OR NOT EXISTS \"${RUMMY_WEB_PAGE}/sw.js\")
    message(FATAL_ERROR \"rummy-server's package carries the browser build: build it first (make web)\")
  endif()" COMPONENT server)
install(DIRECTORY ${RUMMY_WEB_PAGE}/ DESTINATION share/rummy-server/play COMPONENT server)
install(FILES ${RUMMY_PACKAGE_STAGE}/rummy-server.8.gz DESTINATION share/man/man8 COMPONENT server)
install(FILES ${RUMMY_PACKAGE_STAGE}/changelog.gz ${RUMMY_PACKAGING_DIR}/copyright
        DESTINATION share/doc/rummy-server COMPONENT server)

# ---- cpack ----------------------------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rummy)
set(CPACK_PACKAGE_VENDOR "The Rummy developers")
set(CPACK_PACKAGE_CONTACT "Rummy developers <maintainers@users.noreply.c-seed-483c082b.example>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME rummy)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "rummy-server, fonts-droid-fallback")
set(CPACK_DEBIAN_GAME_DESCRIPTION "13-card rummy card game
Meld runs and sets from thirteen cards, two packs and their jokers: take the
open card or the closed deck's top card, discard, and show when the hand is
complete. Play offline against three computer players, at an online table of
two to four seats, or with friends at a private table opened by its code.
Online play, logins and profiles come from a game server such as rummy-server.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME rummy-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA "${server_control}")
set(CPACK_DEBIAN_SERVER_DESCRIPTION "game server for the 13-card rummy card game
One process serves, on one port, the realtime rooms of online rummy tables
(WebSocket), the profile API with its local logins, house adverts, health and
metrics endpoints, and the game itself for the browser at /play/. Profiles
are kept in SQLite, or in PostgreSQL shared by several nodes behind Redis.
The package runs it as a systemd service under its own system user.")

include(CPack)

# The packages without the rest of the build: what they carry, then cpack.
add_custom_target(rummy_package_files DEPENDS ${gzipped} ${icons})
add_custom_target(debs
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  DEPENDS rummy rummy-server rummy_package_files
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Building the Debian packages in ${CPACK_PACKAGE_DIRECTORY}"
  VERBATIM)
