# What a cross build for Windows takes from the build machine, and what it cannot: Debian has
# nlohmann/json as headers only (usable as they are) and no libpng for MinGW.

# nlohmann/json: an include folder that holds only the library, so that /usr/include itself never
# reaches the cross compiler.
set(json_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK /usr/include/nlohmann ${json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${json_include})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# The PNG-to-RGBA tool runs while building, so it is made for the build machine.
find_program(KELVARO_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(KELVARO_HOST_PNG2RGBA ${CMAKE_BINARY_DIR}/host-tools/png2rgba)
add_custom_command(
  OUTPUT ${KELVARO_HOST_PNG2RGBA}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host-tools
  COMMAND ${KELVARO_HOST_CXX} -std=c++2b -O1 ${PROJECT_SOURCE_DIR}/tools/png2rgba.cpp -o ${KELVARO_HOST_PNG2RGBA} -lpng16
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/png2rgba.cpp
  COMMENT "Building png2rgba for the build machine")
add_custom_target(kelvaro_host_png2rgba DEPENDS ${KELVARO_HOST_PNG2RGBA})
