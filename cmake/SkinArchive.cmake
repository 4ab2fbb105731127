# Packs the skin into the 7z archive (LZMA2) that the installer carries as resource
# ZIPRES 129. The archive holds exactly the staged skin (SkinImages.cmake): any change
# under skin/ restages, repacks and relinks the installer. The build prints the
# packed and unpacked sizes.
#
# Provides:
#   velmarok_pack_7z()           packs a folder (or a list of files in it) at build time
#   VELMAROK_SKIN_ARCHIVE_BUILT  the packed skin
#   skin_archive                 target that brings it up to date
find_program(VELMAROK_7ZZ NAMES 7zz DOC "7-Zip command-line tool (Debian package 7zip)")
if(NOT VELMAROK_7ZZ)
  message(FATAL_ERROR "7zz not found: install the 7zip package")
endif()

# velmarok_pack_7z(TARGET name OUTPUT file.7z SOURCE_DIR dir [LABEL text] [LIST file] [DEPENDS ...])
function(velmarok_pack_7z)
  cmake_parse_arguments(P "" "TARGET;OUTPUT;SOURCE_DIR;LABEL;LIST" "DEPENDS" ${ARGN})
  if(NOT P_LABEL)
    set(P_LABEL ${P_TARGET})
  endif()
  add_custom_command(OUTPUT ${P_OUTPUT}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/pack-skin.sh ${VELMAROK_7ZZ} ${P_SOURCE_DIR} ${P_OUTPUT} ${P_LABEL} ${P_LIST}
    DEPENDS ${P_DEPENDS} ${P_LIST} ${CMAKE_SOURCE_DIR}/scripts/pack-skin.sh
    COMMENT "Packing ${P_LABEL}"
    VERBATIM)
  add_custom_target(${P_TARGET} DEPENDS ${P_OUTPUT})
endfunction()

set(VELMAROK_SKIN_ARCHIVE_BUILT ${CMAKE_BINARY_DIR}/generated/skin.7z)
if(DEFINED VELMAROK_SKIN_STAGE_DIR)
  # The list names what the stage must hold now, so files removed from skin/ that
  # linger in the stage folder are not packed.
  set(_skin_list_text "")
  foreach(_f IN LISTS VELMAROK_SKIN_STAGE_FILES)
    file(RELATIVE_PATH _rel ${VELMAROK_SKIN_STAGE_DIR} ${_f})
    string(APPEND _skin_list_text "${_rel}\n")
  endforeach()
  set(_skin_list ${CMAKE_BINARY_DIR}/generated/skin-files.txt)
  file(CONFIGURE OUTPUT ${_skin_list} CONTENT "${_skin_list_text}" @ONLY)
  velmarok_pack_7z(TARGET skin_archive OUTPUT ${VELMAROK_SKIN_ARCHIVE_BUILT} SOURCE_DIR ${VELMAROK_SKIN_STAGE_DIR}
                   LABEL "skin-archive" LIST ${_skin_list} DEPENDS ${VELMAROK_SKIN_STAGE_FILES})
  add_dependencies(skin_archive skin_stage)
else()
  set(_skin_dir ${CMAKE_SOURCE_DIR}/skin)
  # Folders are dependencies too: their time stamps change when a file is removed.
  file(GLOB_RECURSE _skin_inputs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${_skin_dir}/*)
  list(FILTER _skin_inputs EXCLUDE REGEX "/(_src|\\.[^/]*)(/|$)")
  velmarok_pack_7z(TARGET skin_archive OUTPUT ${VELMAROK_SKIN_ARCHIVE_BUILT} SOURCE_DIR ${_skin_dir}
                   LABEL "skin-archive" DEPENDS ${_skin_dir} ${_skin_inputs})
endif()
