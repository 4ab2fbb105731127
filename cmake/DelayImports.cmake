# The installer runs elevated and is usually started from a downloads folder, where a
# planted DLL could sit. At load time it imports only DLLs that Windows always takes from
# the system folder (KnownDLLs); every other system DLL is delay-loaded, which happens
# after wWinMain has limited the DLL search to System32.

set(VELMAROK_KNOWN_DLLS
    kernel32 ntdll user32 gdi32 advapi32 shell32 ole32 oleaut32 shlwapi ws2_32 msvcrt
    comdlg32 imm32 rpcrt4 sechost setupapi psapi nsi normaliz combase)
# ws2_32 is a known DLL but delay-loaded too: nothing before the first frame needs the
# network, and the loader would otherwise map it (with its Unix side under Wine) before
# wWinMain.
set(VELMAROK_DELAYED_DLLS
    wininet crypt32 wintrust iphlpapi msimg32 secur32 bcrypt comctl32 version userenv imm32 oleaut32 psapi
    ws2_32)

set(_delay_dir ${CMAKE_BINARY_DIR}/delaylibs)
set(_delay_libs)
foreach(dll IN LISTS VELMAROK_DELAYED_DLLS)
  set(out ${_delay_dir}/lib${dll}_delay.a)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_delay_dir}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-delaylib.sh ${VELMAROK_TRIPLET} ${dll} ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-delaylib.sh
    VERBATIM)
  list(APPEND _delay_libs ${out})
endforeach()
add_custom_target(delaylibs DEPENDS ${_delay_libs})

# Every library of ours that calls a system DLL links this; it puts the delay-import
# libraries (and the loader helper) after it on every link line.
add_library(system_libs INTERFACE)
add_dependencies(system_libs delaylibs)
target_link_libraries(system_libs INTERFACE ${_delay_libs} delayimp)

# Fails the build when the exe imports, at load time, a DLL outside the KnownDLLs, and,
# for the shipped 32-bit build, a function that Windows XP lacks: the program must load
# there to show its upgrade notice.
function(velmarok_check_load_imports target)
  string(JOIN " " _allowed ${VELMAROK_KNOWN_DLLS})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-load-imports.sh ${VELMAROK_TRIPLET}
            $<TARGET_FILE:${target}> "${_allowed}"
    VERBATIM)
  if(VELMAROK_TRIPLET STREQUAL "i686-w64-mingw32")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${VELMAROK_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/check-xp-imports.py ${VELMAROK_TRIPLET}
              $<TARGET_FILE:${target}> ${CMAKE_SOURCE_DIR}/cmake/xp-kernel32.txt
      VERBATIM)
  endif()
endfunction()

# Fails the build when a linked program would call address 0 (or outside its code)
# through an import slot: a delay-import stub the linker dropped, or an empty load-time
# slot. Every program of a directory that calls velmarok_check_import_slots_here() is
# checked once that directory is read, so programs added later need nothing of their
# own. A program that is meant to carry the fault sets VELMAROK_FAULTY_IMPORT_SLOTS.
find_program(VELMAROK_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VELMAROK_PYTHON)
  find_program(VELMAROK_PYTHON NAMES python3 REQUIRED)
endif()
set(VELMAROK_CHECK_IMPORT_SLOTS ${VELMAROK_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/check-delay-imports.py)

function(velmarok_check_import_slots target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${VELMAROK_CHECK_IMPORT_SLOTS} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

function(_velmarok_check_import_slots_of_directory)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(faulty ${target} VELMAROK_FAULTY_IMPORT_SLOTS)
    if(type STREQUAL "EXECUTABLE" AND NOT faulty)
      velmarok_check_import_slots(${target})
    endif()
  endforeach()
endfunction()

function(velmarok_check_import_slots_here)
  get_property(scheduled DIRECTORY PROPERTY VELMAROK_IMPORT_SLOTS_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY VELMAROK_IMPORT_SLOTS_SCHEDULED TRUE)
    cmake_language(DEFER CALL _velmarok_check_import_slots_of_directory)
  endif()
endfunction()
