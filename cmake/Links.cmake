# The links the game opens with the system's link handler are settings of the build: the maker's page in the
# app store and the seven items of the title screen's cross-promotion panel. Override them when configuring
# (cmake -DNAILSALON_STORE_LINK=https://...); they end up in the generated header core/game_links.hpp.

set(NAILSALON_STORE_LINK "https://nailsalon.example/store" CACHE STRING
    "The maker's page in the app store, opened from the title screen")
set(NAILSALON_PROMOTED_LINKS
    "https://nailsalon.example/games/1;https://nailsalon.example/games/2;https://nailsalon.example/games/3;https://nailsalon.example/games/4;https://nailsalon.example/games/5;https://nailsalon.example/games/6;https://nailsalon.example/games/7"
    CACHE STRING "The seven promoted items of the title screen, in panel order, separated by ';'")

# Checked here so that a mistyped link fails the build, not a click.
function(nailsalon_check_link variable link)
  if(NOT link MATCHES "^https?://[^/?#@: ]+[^ ]*$")
    message(FATAL_ERROR "${variable}: '${link}' is not an http or https link")
  endif()
endfunction()

nailsalon_check_link(NAILSALON_STORE_LINK "${NAILSALON_STORE_LINK}")
list(LENGTH NAILSALON_PROMOTED_LINKS nailsalon_promoted_count)
if(NOT nailsalon_promoted_count EQUAL 7)
  message(FATAL_ERROR "NAILSALON_PROMOTED_LINKS: expected 7 links separated by ';', got ${nailsalon_promoted_count}")
endif()
set(NAILSALON_PROMOTED_LINKS_CPP "")
foreach(link IN LISTS NAILSALON_PROMOTED_LINKS)
  nailsalon_check_link(NAILSALON_PROMOTED_LINKS "${link}")
  string(APPEND NAILSALON_PROMOTED_LINKS_CPP "    \"${link}\",\n")
endforeach()

set(NAILSALON_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/src/core/game_links.hpp.in ${NAILSALON_GENERATED_DIR}/core/game_links.hpp @ONLY)
