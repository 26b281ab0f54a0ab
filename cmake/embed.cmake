# Embedded assets: any folder registers files with vessamire_add_asset(NAME FILE);
# vessamire_finish_assets() turns all of them into one generated source, linked
# into the static library vessamire_embedded. Look them up with vessamire::assets::find().
define_property(GLOBAL PROPERTY VESSAMIRE_ASSET_ARGS BRIEF_DOCS "name=file pairs" FULL_DOCS "name=file pairs")
define_property(GLOBAL PROPERTY VESSAMIRE_ASSET_FILES BRIEF_DOCS "files" FULL_DOCS "files")

# NAME: the lookup name; FILE: an absolute path (may be a generated file);
# DEPENDS: targets that produce it.
function(vessamire_add_asset NAME FILE)
  cmake_parse_arguments(A "" "" "DEPENDS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VESSAMIRE_ASSET_ARGS "${NAME}=${FILE}")
  set_property(GLOBAL APPEND PROPERTY VESSAMIRE_ASSET_FILES "${FILE}")
  if(A_DEPENDS)
    set_property(GLOBAL APPEND PROPERTY VESSAMIRE_ASSET_DEPS ${A_DEPENDS})
  endif()
endfunction()

function(vessamire_finish_assets)
  get_property(args GLOBAL PROPERTY VESSAMIRE_ASSET_ARGS)
  get_property(files GLOBAL PROPERTY VESSAMIRE_ASSET_FILES)
  get_property(deps GLOBAL PROPERTY VESSAMIRE_ASSET_DEPS)
  set(out ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
  add_custom_command(OUTPUT ${out}
    COMMAND vessamire-embed ${out} ${args}
    DEPENDS vessamire-embed ${files} ${deps}
    COMMENT "Embedding assets" VERBATIM)
  # The game's content: the table, its look-ups and the pictures as engine bitmaps.
  vessamire_library(vessamire_embedded
    FOLDERS content
    SOURCES ${out} ${VESSAMIRE_CONTENT_SOURCES}
    USES vessamire_assets vessamire_engine)
endfunction()
