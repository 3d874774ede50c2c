# The browser build's executable and page, included from src/CMakeLists.txt under Emscripten. Everything lands
# in ${CMAKE_BINARY_DIR}/web: the page (web/ of the source tree) and nailsalon.{js,wasm,data}.

set(NAILSALON_WEB_OUT ${CMAKE_BINARY_DIR}/web)
add_executable(nailsalon ${CMAKE_SOURCE_DIR}/src/app/web_main.cpp)
target_compile_options(nailsalon PRIVATE ${NAILSALON_WARNINGS})
target_link_libraries(nailsalon PRIVATE nail_app)
set_target_properties(nailsalon PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${NAILSALON_WEB_OUT})
target_link_options(nailsalon PRIVATE
  # A factory (createNailSalon) instead of page globals; the page calls main itself after the start tap.
  -sMODULARIZE=1 -sEXPORT_NAME=createNailSalon -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=callMain,FS,ccall
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -lopenal -lidbfs.js
  # The services' JavaScript side: browser storage, links, downloads, sharing (src/platform/backends/web/).
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/src/platform/backends/web/web_services.js"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  "SHELL:--preload-file ${NAILSALON_WEB_ASSETS}@/assets")
# The content is packed at link time, so a change to it must link again.
file(GLOB_RECURSE nailsalon_web_content CONFIGURE_DEPENDS ${NAILSALON_WEB_ASSETS}/*)
set_property(TARGET nailsalon APPEND PROPERTY LINK_DEPENDS ${nailsalon_web_content}
  ${CMAKE_SOURCE_DIR}/src/platform/backends/web/web_services.js)

# The page beside the game.
file(GLOB nailsalon_page_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
set(nailsalon_page_outputs "")
foreach(page_file IN LISTS nailsalon_page_files)
  get_filename_component(page_name ${page_file} NAME)
  add_custom_command(OUTPUT ${NAILSALON_WEB_OUT}/${page_name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_file} ${NAILSALON_WEB_OUT}/${page_name}
    DEPENDS ${page_file} VERBATIM)
  list(APPEND nailsalon_page_outputs ${NAILSALON_WEB_OUT}/${page_name})
endforeach()
add_custom_target(nailsalon_page ALL DEPENDS ${nailsalon_page_outputs})

# The WebGL device checked in a browser (tests/web/device/run.mjs runs it); built only when asked for.
set(NAILSALON_DEVICE_CHECK_OUT ${CMAKE_BINARY_DIR}/device-check)
add_executable(nailsalon_device_check EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/web/device/render_device_check.cpp)
target_compile_options(nailsalon_device_check PRIVATE ${NAILSALON_WARNINGS})
target_link_libraries(nailsalon_device_check PRIVATE nail_platform)
set_target_properties(nailsalon_device_check PROPERTIES OUTPUT_NAME render_device_check SUFFIX ".js"
                                                        RUNTIME_OUTPUT_DIRECTORY ${NAILSALON_DEVICE_CHECK_OUT})
target_link_options(nailsalon_device_check PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
                    -sALLOW_MEMORY_GROWTH=1)
add_custom_command(TARGET nailsalon_device_check POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/tests/web/device/device_check.html
          ${NAILSALON_DEVICE_CHECK_OUT}/device_check.html VERBATIM)
