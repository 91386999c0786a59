# The layers, as include folders.
#
# A target can only include what its include folders show, so each layer is
# given a folder of its own in the build tree that shows exactly the source
# folders it may use, under their usual names:
#
#   platform API       <build>/layers/platform_api: platform/*.h and nothing else
#                      (so <windows.h> resolves, "win32/window.h" does not)
#   the system         framework/ demo/ enumeration/ settings/ helpers/: the API,
#                      their own folder and the folders of the system libraries
#                      they link (each exports its folder with layer_sees),
#                      never the platform's sources
#   platform fronts    the API and the platform's sources (platform_internal),
#   and backends       privately: a front's internals never reach its users
#   D3DX               the API, its own folder and the shader container (the
#                      bytecode format it hands CreateVertexShader, as the real
#                      library does); nothing else of the front behind them
#   tests, benchmarks  the whole repository (repository_internals): they look
#   and fuzz targets   inside what they check
#
# The entries are symbolic links, made at configure time; a new platform/*.h
# header is picked up when CMake runs again (the glob asks it to).

# platform_api: the API folder.
function(layer_make_api_folder target)
  set(folder "${PROJECT_BINARY_DIR}/layers/${target}")
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/platform/*.h")
  foreach(header ${headers})
    get_filename_component(name "${header}" NAME)
    file(CREATE_LINK "${header}" "${folder}/${name}" SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE "${folder}")
endfunction()

# layer_sees(<target> PUBLIC|PRIVATE <folder>...)
#
# Lets <target> include files of the given repository folders (relative
# paths such as `enumeration` or `platform/d3dx9`) as "<folder>/<file>",
# and nothing else of the repository. A part may also name a single header,
# which is then the only file of its folder the target sees. PUBLIC: the
# target's users see the folders too (a library's headers); PRIVATE: only
# the target's sources do.
function(layer_sees target scope)
  if(NOT scope MATCHES "^(PUBLIC|PRIVATE)$")
    message(FATAL_ERROR "layer_sees(${target}): PUBLIC or PRIVATE before the folders")
  endif()
  set(folder "${PROJECT_BINARY_DIR}/layers/${target}")
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  foreach(part ${ARGN})
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${part}")
      message(FATAL_ERROR "layer_sees(${target}): no folder or file ${part}")
    endif()
    get_filename_component(parent "${folder}/${part}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${part}" "${folder}/${part}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${folder}")
endfunction()
