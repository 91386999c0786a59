# Checks what the system's sources include.
#
#   cmake -DROOT=<repository> -DFOLDERS=framework;demo;... -P check_system_includes.cmake
#
# A source of the system may include only
#   <name>          a header of the C++ standard library, or a platform API
#                   header (a file platform/<name> directly under platform/);
#   "folder/file"   a file of one of the system folders;
#   "file"          a file beside the including one.
# Anything else (the platform's own sources, a third-party library, a path
# with "..") is reported, and the check fails. The last line of the output
# counts the includes outside the layers.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<dir> -DFOLDERS=<folder;...> -P check_system_includes.cmake")
endif()

set(standard_headers
  algorithm any array atomic barrier bit bitset cassert ccomplex cctype cerrno cfenv cfloat charconv chrono
  cinttypes ciso646 climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
  csignal cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime cuchar cwchar cwctype deque
  exception execution expected filesystem format forward_list fstream functional future initializer_list iomanip
  ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers
  numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
  source_location span sstream stack stdexcept stop_token streambuf string string_view syncstream system_error
  thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)

set(violations 0)
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp")
  foreach(source ${sources})
    file(RELATIVE_PATH shown "${ROOT}" "${source}")
    get_filename_component(source_dir "${source}" DIRECTORY)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      set(allowed FALSE)
      if(line MATCHES "include[ \t]*<([^>]+)>")
        set(name "${CMAKE_MATCH_1}")
        if(name IN_LIST standard_headers)
          set(allowed TRUE)
        elseif(NOT name MATCHES "/" AND EXISTS "${ROOT}/platform/${name}" AND NOT IS_DIRECTORY "${ROOT}/platform/${name}")
          set(allowed TRUE)
        endif()
      elseif(line MATCHES "include[ \t]*\"([^\"]+)\"")
        set(name "${CMAKE_MATCH_1}")
        if(name MATCHES "\\.\\.")
          set(allowed FALSE)
        elseif(name MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST FOLDERS AND EXISTS "${ROOT}/${name}")
          set(allowed TRUE)
        elseif(NOT name MATCHES "/" AND EXISTS "${source_dir}/${name}")
          set(allowed TRUE)
        endif()
      else()
        set(name "${line}")
      endif()
      if(NOT allowed)
        message("${shown}: includes ${name}, which is outside the platform API, the standard library and the system")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

message("layering: ${violations} includes outside the layers")
if(violations GREATER 0)
  message(FATAL_ERROR "system code reaches past the platform API")
endif()
