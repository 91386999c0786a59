# platform_add_resources(<target> <script.rc>)
#
# Compiles a resource script with rescomp at build time and adds the
# generated C++ to <target>'s sources. The generated file registers the
# resources during static initialisation, so <target> must be the
# executable itself (an object file linked directly always initialises).
# The script's #include'd headers and icon files are tracked through a
# dependency file.
function(platform_add_resources target script)
  get_filename_component(script_path "${script}" ABSOLUTE)
  get_filename_component(script_name "${script}" NAME_WE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_name}_resources.cpp")
  set(depfile "${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_name}_resources.d")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND rescomp -d "${depfile}" -o "${output}" "${script_path}"
    DEPENDS rescomp "${script_path}"
    DEPFILE "${depfile}"
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  # The generated code includes the platform's resource declarations, which
  # live beside the platform sources, not in the API the program sees.
  set_source_files_properties("${output}" PROPERTIES INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}")
endfunction()
