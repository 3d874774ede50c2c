# Builds the game's content into ${NAILSALON_ASSET_DIR}:
#  - every content/art/**/NAME.svg is rasterized to assets/art/**/NAME.png at its own size by rsvg-convert;
#  - every data file under content/ (scenes, animations, sound tables, locale tables) is copied as it is.
# Sounds are synthesized by tools/sfxsynth (see tools/CMakeLists.txt) into assets/sounds/.

find_program(RSVG_CONVERT rsvg-convert REQUIRED)

file(GLOB_RECURSE NAILSALON_SVG_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/art/*.svg)
set(NAILSALON_ART_OUTPUTS)
foreach(svg IN LISTS NAILSALON_SVG_SOURCES)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/content/art ${svg})
  string(REGEX REPLACE "\\.svg$" ".png" rel_png ${rel})
  set(png ${NAILSALON_ASSET_DIR}/art/${rel_png})
  get_filename_component(png_dir ${png} DIRECTORY)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
    COMMAND ${RSVG_CONVERT} --format=png --output=${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rasterizing ${rel}"
    VERBATIM)
  list(APPEND NAILSALON_ART_OUTPUTS ${png})
endforeach()

file(GLOB_RECURSE NAILSALON_DATA_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/content/*.json ${CMAKE_SOURCE_DIR}/content/*.jsonl ${CMAKE_SOURCE_DIR}/content/*.txt
  ${CMAKE_SOURCE_DIR}/content/*.input)
# Sound recipes are inputs of the synthesizer, not content the game reads.
list(FILTER NAILSALON_DATA_SOURCES EXCLUDE REGEX "/content/sounds/recipes/")
set(NAILSALON_DATA_OUTPUTS)
foreach(src IN LISTS NAILSALON_DATA_SOURCES)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/content ${src})
  set(dst ${NAILSALON_ASSET_DIR}/${rel})
  add_custom_command(
    OUTPUT ${dst}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dst}
    DEPENDS ${src}
    VERBATIM)
  list(APPEND NAILSALON_DATA_OUTPUTS ${dst})
endforeach()

add_custom_target(nailsalon_art ALL DEPENDS ${NAILSALON_ART_OUTPUTS})
add_custom_target(nailsalon_data ALL DEPENDS ${NAILSALON_DATA_OUTPUTS})
