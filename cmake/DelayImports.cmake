# The installer runs elevated and is usually started from a downloads folder, where a
# planted DLL could sit. At load time it imports only DLLs that Windows always takes from
# the system folder (KnownDLLs); every other system DLL is delay-loaded, which happens
# after wWinMain has limited the DLL search to System32.

set(VELMAROK_KNOWN_DLLS
    kernel32 ntdll user32 gdi32 advapi32 shell32 ole32 oleaut32 shlwapi ws2_32 msvcrt
    comdlg32 imm32 rpcrt4 sechost setupapi psapi nsi normaliz combase)
set(VELMAROK_DELAYED_DLLS
    wininet crypt32 wintrust iphlpapi msimg32 secur32 bcrypt comctl32 version userenv)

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

# Fails the build when the exe imports, at load time, a DLL outside the KnownDLLs.
function(velmarok_check_load_imports target)
  string(JOIN " " _allowed ${VELMAROK_KNOWN_DLLS})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-load-imports.sh ${VELMAROK_TRIPLET}
            $<TARGET_FILE:${target}> "${_allowed}"
    VERBATIM)
endfunction()
