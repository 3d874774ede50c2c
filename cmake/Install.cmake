# Installing the game like a desktop game: `cmake --install build/release --prefix /usr/local` (the prefix
# is CMAKE_INSTALL_PREFIX) puts
#   bin/nailsalon                                    the executable
#   share/nailsalon/                                 the built content (found as ../share/nailsalon from bin/)
#   share/applications/net.nailsalon.NailSalon.desktop
#   share/icons/hicolor/{48x48,64x64,128x128,256x256,512x512}/apps/net.nailsalon.NailSalon.png, scalable/.svg
#   share/metainfo/net.nailsalon.NailSalon.metainfo.xml
# The icons are the game's logo (content/art/Start/Logo.svg) centred on a square canvas.

include(GNUInstallDirs)

set(NAILSALON_APP_ID net.nailsalon.NailSalon)
set(NAILSALON_ICON_SIZES 48 64 128 256 512)
set(NAILSALON_ICON_DIR ${CMAKE_BINARY_DIR}/icons)

# The logo is wider than high; the icon is the same drawing on a square canvas of its width.
set(logo ${CMAKE_SOURCE_DIR}/content/art/Start/Logo.svg)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${logo})
file(READ ${logo} logo_text)
string(REGEX MATCH "<svg[^>]*width=\"([0-9]+)\" height=\"([0-9]+)\" viewBox=\"0 0 [0-9]+ [0-9]+\"" logo_root "${logo_text}")
if(NOT logo_root)
  message(FATAL_ERROR "${logo}: expected a root <svg> with width, height and a viewBox from 0 0")
endif()
set(logo_w ${CMAKE_MATCH_1})
set(logo_h ${CMAKE_MATCH_2})
if(logo_w GREATER logo_h)
  set(logo_side ${logo_w})
else()
  set(logo_side ${logo_h})
endif()
math(EXPR logo_x "(${logo_w} - ${logo_side}) / 2")
math(EXPR logo_y "(${logo_h} - ${logo_side}) / 2")
string(REGEX REPLACE "width=\"[0-9]+\" height=\"[0-9]+\" viewBox=\"0 0 [0-9]+ [0-9]+\""
       "width=\"${logo_side}\" height=\"${logo_side}\" viewBox=\"${logo_x} ${logo_y} ${logo_side} ${logo_side}\""
       icon_text "${logo_text}")
file(WRITE ${NAILSALON_ICON_DIR}/${NAILSALON_APP_ID}.svg "${icon_text}")

set(NAILSALON_ICON_OUTPUTS)
foreach(size IN LISTS NAILSALON_ICON_SIZES)
  set(png ${NAILSALON_ICON_DIR}/${size}x${size}/${NAILSALON_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NAILSALON_ICON_DIR}/${size}x${size}
    COMMAND ${RSVG_CONVERT} --format=png --width=${size} --height=${size} --output=${png}
            ${NAILSALON_ICON_DIR}/${NAILSALON_APP_ID}.svg
    DEPENDS ${logo}
    COMMENT "Rasterizing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND NAILSALON_ICON_OUTPUTS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(nailsalon_icons ALL DEPENDS ${NAILSALON_ICON_OUTPUTS})

install(TARGETS nailsalon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${NAILSALON_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/nailsalon)
install(FILES ${NAILSALON_ICON_DIR}/${NAILSALON_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${NAILSALON_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${NAILSALON_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
