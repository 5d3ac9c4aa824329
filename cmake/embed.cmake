# Build-time embedding of files into the program.

set(KELVARO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

# kelvaro_embed_text(<out_var> <namespace> <symbol> <file>)
# Generates a source that defines `extern const std::string_view <namespace>::<symbol>`
# holding the file's bytes, and appends its path to <out_var>.
function(kelvaro_embed_text out_var namespace symbol input)
  get_filename_component(abs ${input} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DNS=${namespace} -DSYM=${symbol}
            -P ${KELVARO_EMBED_SCRIPT}
    DEPENDS ${abs} ${KELVARO_EMBED_SCRIPT}
    COMMENT "Embedding ${input}")
  # Data only, each with names of its own: compiled on its own in a unity build too.
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set(${out_var} ${${out_var}} ${out} PARENT_SCOPE)
endfunction()

# kelvaro_embed_png(<out_var> <namespace> <symbol> <png> <width> <height>)
# Decodes the PNG at build time and defines `extern const kelvaro::support::RgbaImage <namespace>::<symbol>`;
# the build fails when the file does not have the expected size.
function(kelvaro_embed_png out_var namespace symbol input width height)
  get_filename_component(abs ${input} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  if(KELVARO_HOST_PNG2RGBA)  # a cross build: the tool is made for the build machine
    set(tool ${KELVARO_HOST_PNG2RGBA})
    set(tool_deps ${KELVARO_HOST_PNG2RGBA} kelvaro_host_png2rgba)
  else()
    set(tool kelvaro_png2rgba)
    set(tool_deps kelvaro_png2rgba)
  endif()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${tool} ${abs} ${out} ${namespace} ${symbol} ${width} ${height}
    DEPENDS ${abs} ${tool_deps}
    COMMENT "Embedding ${input} as ${width}x${height} RGBA")
  # Data only, each with names of its own: compiled on its own in a unity build too.
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set(${out_var} ${${out_var}} ${out} PARENT_SCOPE)
endfunction()
