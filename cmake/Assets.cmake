# Builds the game's content into ${NAILSALON_ASSET_DIR}:
#  - every content/art/**/NAME.svg is rasterized to assets/art/**/NAME.png at its own size by rsvg-convert;
#  - the title logos Title/<code>/T_1 are set in each language's font from content/art/Title/T_1.svg.in and
#    titles.json by tools/artgen/title_logos.py, which checks the fonts before and the pictures after rendering;
#  - the 42 splash frames Sprites/Splash/00..41 are drawn as SVG by tools/artgen/splash_frames.py, then rasterized;
#  - every text of content/locale/strings.json is drawn per locale to Text/<locale>/<id> by
#    tools/artgen/text_pictures.py in the styles of content/art/Text/styles.json;
#  - every data file under content/ (scenes, animations, sound tables, locale tables) is copied as it is; the JSON
#    under content/art/ is input of the art generators and is not copied;
#  - content/locale/strings.json is checked against locales.json by tools/locale/check_strings.py.
# Sounds are synthesized by tools/sfxsynth (see tools/CMakeLists.txt) into assets/sounds/.

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(FC_LIST fc-list REQUIRED)
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(NAILSALON_ARTGEN_DIR ${CMAKE_SOURCE_DIR}/tools/artgen)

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

# Title logos: one picture per entry of titles.json. Re-run CMake when an entry is added (the file is a configure
# dependency, so the build does that by itself).
set(NAILSALON_TITLES ${CMAKE_SOURCE_DIR}/content/art/Title/titles.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NAILSALON_TITLES})
file(READ ${NAILSALON_TITLES} titles_json)
string(JSON title_count ERROR_VARIABLE titles_error LENGTH "${titles_json}" logos)
if(titles_error)
  message(FATAL_ERROR "${NAILSALON_TITLES}: ${titles_error}")
endif()
set(NAILSALON_TITLE_OUTPUTS)
math(EXPR title_last "${title_count} - 1")
foreach(i RANGE ${title_last})
  string(JSON code ERROR_VARIABLE titles_error GET "${titles_json}" logos ${i} code)
  if(titles_error)
    message(FATAL_ERROR "${NAILSALON_TITLES}: logos[${i}].code: ${titles_error}")
  endif()
  list(APPEND NAILSALON_TITLE_OUTPUTS ${NAILSALON_ASSET_DIR}/art/Title/${code}/T_1.png)
endforeach()
add_custom_command(
  OUTPUT ${NAILSALON_TITLE_OUTPUTS}
  COMMAND ${Python3_EXECUTABLE} ${NAILSALON_ARTGEN_DIR}/title_logos.py --rsvg ${RSVG_CONVERT}
          --titles ${NAILSALON_TITLES} --template ${CMAKE_SOURCE_DIR}/content/art/Title/T_1.svg.in
          --svg-dir ${CMAKE_BINARY_DIR}/artgen/Title --out-dir ${NAILSALON_ASSET_DIR}/art/Title
  DEPENDS ${NAILSALON_TITLES} ${CMAKE_SOURCE_DIR}/content/art/Title/T_1.svg.in
          ${NAILSALON_ARTGEN_DIR}/title_logos.py ${NAILSALON_ARTGEN_DIR}/pngcheck.py
  COMMENT "Setting the title logos in every language"
  VERBATIM)
list(APPEND NAILSALON_ART_OUTPUTS ${NAILSALON_TITLE_OUTPUTS})

# Splash frames: the generator writes all 42 SVGs at once; each is rasterized on its own.
set(NAILSALON_SPLASH_SVG_DIR ${CMAKE_BINARY_DIR}/artgen/Splash)
set(NAILSALON_SPLASH_SVGS)
foreach(frame RANGE 41)
  string(LENGTH "${frame}" digits)
  if(digits EQUAL 1)
    set(frame "0${frame}")
  endif()
  list(APPEND NAILSALON_SPLASH_SVGS ${NAILSALON_SPLASH_SVG_DIR}/${frame}.svg)
endforeach()
add_custom_command(
  OUTPUT ${NAILSALON_SPLASH_SVGS}
  COMMAND ${Python3_EXECUTABLE} ${NAILSALON_ARTGEN_DIR}/splash_frames.py --out-dir ${NAILSALON_SPLASH_SVG_DIR}
  DEPENDS ${NAILSALON_ARTGEN_DIR}/splash_frames.py
  COMMENT "Drawing the splash logo frames"
  VERBATIM)
foreach(svg IN LISTS NAILSALON_SPLASH_SVGS)
  get_filename_component(frame ${svg} NAME_WE)
  set(png ${NAILSALON_ASSET_DIR}/art/Sprites/Splash/${frame}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NAILSALON_ASSET_DIR}/art/Sprites/Splash
    COMMAND ${RSVG_CONVERT} --format=png --output=${png} ${svg}
    DEPENDS ${svg}
    VERBATIM)
  list(APPEND NAILSALON_ART_OUTPUTS ${png})
endforeach()

# Text pictures: every text of strings.json drawn per locale as Text/<locale>/<id> (see content/art/Text/
# styles.json). The generator lists what it will write when CMake runs, so a new text or locale re-runs CMake.
set(NAILSALON_TEXT_STYLES ${CMAKE_SOURCE_DIR}/content/art/Text/styles.json)
set(NAILSALON_TEXT_TABLES ${NAILSALON_TEXT_STYLES} ${CMAKE_SOURCE_DIR}/content/locale/strings.json
    ${CMAKE_SOURCE_DIR}/content/locale/locales.json)
set(NAILSALON_TEXT_ARGS --styles ${NAILSALON_TEXT_STYLES} --strings ${CMAKE_SOURCE_DIR}/content/locale/strings.json
    --locales ${CMAKE_SOURCE_DIR}/content/locale/locales.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NAILSALON_TEXT_TABLES}
             ${NAILSALON_ARTGEN_DIR}/text_pictures.py)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${NAILSALON_ARTGEN_DIR}/text_pictures.py ${NAILSALON_TEXT_ARGS} --list
  OUTPUT_VARIABLE text_list ERROR_VARIABLE text_error RESULT_VARIABLE text_status)
if(NOT text_status EQUAL 0)
  message(FATAL_ERROR "${text_error}")
endif()
string(REGEX REPLACE "\n$" "" text_list "${text_list}")
string(REPLACE "\n" ";" text_list "${text_list}")
set(NAILSALON_TEXT_OUTPUTS)
foreach(rel IN LISTS text_list)
  list(APPEND NAILSALON_TEXT_OUTPUTS ${NAILSALON_ASSET_DIR}/art/Text/${rel})
endforeach()
add_custom_command(
  OUTPUT ${NAILSALON_TEXT_OUTPUTS}
  COMMAND ${Python3_EXECUTABLE} ${NAILSALON_ARTGEN_DIR}/text_pictures.py ${NAILSALON_TEXT_ARGS}
          --rsvg ${RSVG_CONVERT} --svg-dir ${CMAKE_BINARY_DIR}/artgen/Text --out-dir ${NAILSALON_ASSET_DIR}/art/Text
  DEPENDS ${NAILSALON_TEXT_TABLES} ${NAILSALON_ARTGEN_DIR}/text_pictures.py ${NAILSALON_ARTGEN_DIR}/pngcheck.py
  COMMENT "Drawing the game's texts in every language"
  VERBATIM)
list(APPEND NAILSALON_ART_OUTPUTS ${NAILSALON_TEXT_OUTPUTS})

file(GLOB_RECURSE NAILSALON_DATA_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/content/*.json ${CMAKE_SOURCE_DIR}/content/*.jsonl ${CMAKE_SOURCE_DIR}/content/*.txt
  ${CMAKE_SOURCE_DIR}/content/*.input)
# Sound recipes are inputs of the synthesizer, not content the game reads.
list(FILTER NAILSALON_DATA_SOURCES EXCLUDE REGEX "/content/sounds/recipes/")
# Neither are the art generators' tables.
list(FILTER NAILSALON_DATA_SOURCES EXCLUDE REGEX "/content/art/")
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

# The text table must give every language of the locale list every text of the fallback language.
set(NAILSALON_STRINGS_STAMP ${CMAKE_BINARY_DIR}/strings.checked)
add_custom_command(
  OUTPUT ${NAILSALON_STRINGS_STAMP}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/locale/check_strings.py
          --locales ${CMAKE_SOURCE_DIR}/content/locale/locales.json
          --strings ${CMAKE_SOURCE_DIR}/content/locale/strings.json --stamp ${NAILSALON_STRINGS_STAMP}
  DEPENDS ${CMAKE_SOURCE_DIR}/content/locale/locales.json ${CMAKE_SOURCE_DIR}/content/locale/strings.json
          ${CMAKE_SOURCE_DIR}/tools/locale/check_strings.py
  COMMENT "Checking the text table against the locale list"
  VERBATIM)
list(APPEND NAILSALON_DATA_OUTPUTS ${NAILSALON_STRINGS_STAMP})

add_custom_target(nailsalon_art ALL DEPENDS ${NAILSALON_ART_OUTPUTS})
add_custom_target(nailsalon_data ALL DEPENDS ${NAILSALON_DATA_OUTPUTS})
