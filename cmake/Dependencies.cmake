# Imported targets for the libraries that scripts/build-deps.sh built into the cache.
set(_deps ${VELMAROK_DEPS_PREFIX})
if(NOT EXISTS ${_deps}/lib/libcurl.a)
  message(FATAL_ERROR "Dependencies missing in ${_deps}: run scripts/build-deps.sh ${CMAKE_SYSTEM_PROCESSOR}")
endif()

add_library(deps_curl STATIC IMPORTED GLOBAL)
set_target_properties(deps_curl PROPERTIES IMPORTED_LOCATION ${_deps}/lib/libcurl.a)
target_include_directories(deps_curl INTERFACE ${_deps}/include)
target_compile_definitions(deps_curl INTERFACE CURL_STATICLIB)
# Winsock comes delay-loaded through system_libs. The only caller of WSASetEvent (curl's
# multi wake-up) is dropped by a collecting link while its delay-import slot stays: its
# first-call stub is kept as a link root so that the slot never points at nothing.
target_link_libraries(deps_curl INTERFACE advapi32 system_libs)
if(VELMAROK_TRIPLET STREQUAL "x86_64-w64-mingw32")
  target_link_options(deps_curl INTERFACE -Wl,--undefined=WSASetEvent)
endif()

add_library(deps_lzma STATIC IMPORTED GLOBAL)
set_target_properties(deps_lzma PROPERTIES IMPORTED_LOCATION ${_deps}/lib/liblzmasdk.a)
target_include_directories(deps_lzma INTERFACE ${_deps}/include/lzma-sdk)

add_library(deps_headers INTERFACE)
target_include_directories(deps_headers INTERFACE ${_deps}/include)
target_compile_definitions(deps_headers INTERFACE RAPIDJSON_HAS_STDSTRING=1)

if(VELMAROK_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED PATHS ${_deps} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
