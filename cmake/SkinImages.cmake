# Skin staging: the folder that is packed into the skin archive.
#
# skin/ holds the markup, the string table and the language bundles as they ship;
# skin/_src/ holds the images as SVG sources (never packed). This step renders every
# skin/_src/<path>.svg to <stage>/<path>.png with rsvg-convert (its image data deflated
# again at the highest level by scripts/repack-png.py, same pixels) and copies every other
# file of skin/ to <stage>/<path>, so the stage is exactly the archive's content.
#
# Provides:
#   VELMAROK_SKIN_STAGE_DIR    the staging folder (in the build tree)
#   VELMAROK_SKIN_STAGE_FILES  every staged file (absolute paths)
#   skin_stage                 target that brings the stage up to date

set(VELMAROK_SKIN_SOURCE_DIR ${CMAKE_SOURCE_DIR}/skin)
set(VELMAROK_SKIN_STAGE_DIR ${CMAKE_BINARY_DIR}/skin-stage)

find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: install librsvg2-bin (scripts/install-host-packages.sh)")
endif()

file(GLOB_RECURSE _skin_all RELATIVE ${VELMAROK_SKIN_SOURCE_DIR} CONFIGURE_DEPENDS
     ${VELMAROK_SKIN_SOURCE_DIR}/*)

# Higher-resolution variants for displays above 100 %: every image is also rendered at
# twice its size as <path>@2x.png (the naming rule the toolkit looks for, see README);
# windows between 100 % and 200 % average it down, above 200 % interpolate it up.
# No 1.5x variants: averaged down from 2x they look the same and would double the cost.
# The listed images have no variant: the default background is a soft picture that
# interpolates well and would alone cost 132 KiB at 2x (most of the budget).
set(VELMAROK_SKIN_NO_2X bg)

set(VELMAROK_SKIN_STAGE_FILES)
foreach(_rel IN LISTS _skin_all)
  set(_in ${VELMAROK_SKIN_SOURCE_DIR}/${_rel})
  if(_rel MATCHES "^_src/(.*)\\.svg$")
    set(_out ${VELMAROK_SKIN_STAGE_DIR}/${CMAKE_MATCH_1}.png)
    get_filename_component(_dir ${_out} DIRECTORY)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
      COMMAND ${RSVG_CONVERT} --format=png -o ${_out} ${_in}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/repack-png.py ${_out}
      DEPENDS ${_in} ${CMAKE_SOURCE_DIR}/scripts/repack-png.py
      COMMENT "Rendering skin image ${CMAKE_MATCH_1}.png"
      VERBATIM)
    if(NOT CMAKE_MATCH_1 IN_LIST VELMAROK_SKIN_NO_2X)
      set(_out2 ${VELMAROK_SKIN_STAGE_DIR}/${CMAKE_MATCH_1}@2x.png)
      add_custom_command(OUTPUT ${_out2}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
        COMMAND ${RSVG_CONVERT} --format=png --zoom=2 -o ${_out2} ${_in}
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/repack-png.py ${_out2}
        DEPENDS ${_in} ${CMAKE_SOURCE_DIR}/scripts/repack-png.py
        COMMENT "Rendering skin image ${CMAKE_MATCH_1}@2x.png"
        VERBATIM)
      list(APPEND VELMAROK_SKIN_STAGE_FILES ${_out2})
    endif()
  elseif(_rel MATCHES "^_src/" OR _rel MATCHES "(^|/)\\.")
    continue()  # other authoring files and hidden files are not shipped
  else()
    set(_out ${VELMAROK_SKIN_STAGE_DIR}/${_rel})
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E copy ${_in} ${_out}
      DEPENDS ${_in}
      VERBATIM)
  endif()
  list(APPEND VELMAROK_SKIN_STAGE_FILES ${_out})
endforeach()

add_custom_target(skin_stage ALL DEPENDS ${VELMAROK_SKIN_STAGE_FILES})
