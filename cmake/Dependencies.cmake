# Imported targets for the libraries that scripts/build-deps.sh built into the cache.
set(_deps ${VELMAROK_DEPS_PREFIX})
if(NOT EXISTS ${_deps}/lib/libcurl.a)
  message(FATAL_ERROR "Dependencies missing in ${_deps}: run scripts/build-deps.sh ${CMAKE_SYSTEM_PROCESSOR}")
endif()

add_library(deps_curl STATIC IMPORTED GLOBAL)
set_target_properties(deps_curl PROPERTIES IMPORTED_LOCATION ${_deps}/lib/libcurl.a)
target_include_directories(deps_curl INTERFACE ${_deps}/include)
target_compile_definitions(deps_curl INTERFACE CURL_STATICLIB)
target_link_libraries(deps_curl INTERFACE ws2_32 advapi32 system_libs)

add_library(deps_lzma STATIC IMPORTED GLOBAL)
set_target_properties(deps_lzma PROPERTIES IMPORTED_LOCATION ${_deps}/lib/liblzmasdk.a)
target_include_directories(deps_lzma INTERFACE ${_deps}/include/lzma-sdk)

add_library(deps_headers INTERFACE)
target_include_directories(deps_headers INTERFACE ${_deps}/include)
target_compile_definitions(deps_headers INTERFACE RAPIDJSON_HAS_STDSTRING=1)

if(VELMAROK_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED PATHS ${_deps} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()
