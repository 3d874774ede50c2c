# Installing the game like a desktop game: `cmake --install build/release --prefix /usr/local` (the prefix is
# CMAKE_INSTALL_PREFIX; the folders below follow GNUInstallDirs) puts
#   ${CMAKE_INSTALL_BINDIR}/nailsalon                 the executable, stripped (NAILSALON_INSTALL_STRIP)
#   ${CMAKE_INSTALL_DATADIR}/nailsalon/               the built content, without the tests' input files
#   ${CMAKE_INSTALL_DATAROOTDIR}/applications/net.nailsalon.NailSalon.desktop
#   ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/{48x48,...,512x512}/apps/net.nailsalon.NailSalon.png, scalable/.svg
#   ${CMAKE_INSTALL_DATAROOTDIR}/metainfo/net.nailsalon.NailSalon.metainfo.xml
#   ${CMAKE_INSTALL_MANDIR}/man6/nailsalon.6
#   ${CMAKE_INSTALL_DOCDIR}/LICENSE                   which licence covers which files
# With NAILSALON_GAMES_LAYOUT the executable goes to games/ and the content to share/games/nailsalon, as a
# distribution's games policy asks. The executable finds its content from where it is (the content folder's
# path relative to the executable's folder is compiled in), so the prefix can change at install time.
# The icons are drawn from content/art/Icon/AppIcon.svg, the picture the window shows too.

option(NAILSALON_GAMES_LAYOUT "Install to games/ and share/games/nailsalon" OFF)
option(NAILSALON_INSTALL_STRIP "Strip the installed executable" ON)
if(NAILSALON_GAMES_LAYOUT)
  set(CMAKE_INSTALL_BINDIR games CACHE PATH "User executables (games layout)" FORCE)
  set(CMAKE_INSTALL_DATADIR share/games CACHE PATH "Read-only data (games layout)" FORCE)
endif()
include(GNUInstallDirs)

set(NAILSALON_INSTALL_CONTENT ${CMAKE_INSTALL_DATADIR}/nailsalon)
# From the executable's folder to the content's, with both inside the prefix; an absolute folder stays as it is.
if(IS_ABSOLUTE ${NAILSALON_INSTALL_CONTENT})
  set(NAILSALON_CONTENT_FROM_BIN ${NAILSALON_INSTALL_CONTENT})
elseif(IS_ABSOLUTE ${CMAKE_INSTALL_BINDIR})
  set(NAILSALON_CONTENT_FROM_BIN ${CMAKE_INSTALL_PREFIX}/${NAILSALON_INSTALL_CONTENT})
else()
  file(RELATIVE_PATH NAILSALON_CONTENT_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${NAILSALON_INSTALL_CONTENT})
endif()
target_compile_definitions(nail_app PRIVATE NAILSALON_CONTENT_FROM_BIN="${NAILSALON_CONTENT_FROM_BIN}")

set(NAILSALON_ICON_SIZES 48 64 128 256 512)
set(NAILSALON_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(icon_svg ${CMAKE_SOURCE_DIR}/content/art/Icon/AppIcon.svg)
set(NAILSALON_ICON_OUTPUTS)
foreach(size IN LISTS NAILSALON_ICON_SIZES)
  set(png ${NAILSALON_ICON_DIR}/${size}x${size}/${NAILSALON_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NAILSALON_ICON_DIR}/${size}x${size}
    COMMAND ${RSVG_CONVERT} --format=png --width=${size} --height=${size} --output=${png} ${icon_svg}
    DEPENDS ${icon_svg}
    COMMENT "Rasterizing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND NAILSALON_ICON_OUTPUTS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(nailsalon_icons ALL DEPENDS ${NAILSALON_ICON_OUTPUTS})

# install(CODE) runs in order: the flag is set before the executable's own step, which strips when it is set.
if(NAILSALON_INSTALL_STRIP)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()
install(TARGETS nailsalon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The demo input files drive the tests and the README's pictures; a player has no use for them.
install(DIRECTORY ${NAILSALON_ASSET_DIR}/ DESTINATION ${NAILSALON_INSTALL_CONTENT} PATTERN demo EXCLUDE)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
        RENAME ${NAILSALON_APP_ID}.svg)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${NAILSALON_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${NAILSALON_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/nailsalon.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
