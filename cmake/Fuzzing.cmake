# libFuzzer targets.
#
# A fuzzing build (the `fuzz` preset: clang, BUILD_FUZZERS=ON) instruments
# every source for coverage and AddressSanitizer + UBSan, so that a fuzz
# target may link the project's own libraries and still see their branches.
# Other builds declare nothing: fuzz_add_target is then a no-op.
#
#   fuzz_add_target(<name>
#                   SOURCES <file>...            the LLVMFuzzerTestOneInput and anything it compiles in
#                   CORPUS <folder>...           seed inputs, read only
#                   [SEED_GENERATOR <file>...]   a program `<it> <folder> [args]` writing more seeds,
#                                                for seeds too large to keep in the repository
#                   [SEED_GENERATOR_ARGS <arg>...]
#                   [SEED_GENERATOR_LIBRARIES <target>...]
#                   [SEED_GENERATOR_DEPENDS <file>...]  inputs of the generator: seeds are rewritten when they change
#                   [LIBRARIES <target>...]
#                   [ARGS <libFuzzer flag>...])  e.g. -dict=<file> -max_len=<bytes>
#
# Each target becomes bin/<name>, joins the `fuzz_targets` build target and
# gets a CTest test `fuzz.<name>` (label fuzz) that runs it for FUZZ_SECONDS
# on its seeds; any crash, leak, timeout, memory blow-up or sanitizer report
# fails the test. Generated seeds are written at build time into
# fuzz_seeds/<name> in the build tree.
option(BUILD_FUZZERS "Build the libFuzzer targets under fuzz/ (clang only)" OFF)
set(FUZZ_SECONDS 10 CACHE STRING "How long each fuzz test runs its target")

if(BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BUILD_FUZZERS needs clang (use the fuzz preset)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_targets)
endif()

function(fuzz_add_target name)
  if(NOT BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ ""  ""
                        "SOURCES;CORPUS;LIBRARIES;ARGS;SEED_GENERATOR;SEED_GENERATOR_ARGS;SEED_GENERATOR_LIBRARIES;SEED_GENERATOR_DEPENDS")
  if(NOT FUZZ_SOURCES OR NOT FUZZ_CORPUS)
    message(FATAL_ERROR "fuzz_add_target(${name}) needs SOURCES and CORPUS")
  endif()
  set(seed_folders "")
  foreach(folder ${FUZZ_CORPUS})
    get_filename_component(corpus "${folder}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT IS_DIRECTORY "${corpus}")
      message(FATAL_ERROR "fuzz_add_target(${name}): no corpus folder ${corpus}")
    endif()
    list(APPEND seed_folders "${corpus}")
  endforeach()

  add_executable(${name} ${FUZZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBRARIES} project_warnings)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})

  if(FUZZ_SEED_GENERATOR)
    set(generated "${PROJECT_BINARY_DIR}/fuzz_seeds/${name}")
    add_executable(${name}_seeds ${FUZZ_SEED_GENERATOR})
    target_link_libraries(${name}_seeds PRIVATE ${FUZZ_SEED_GENERATOR_LIBRARIES} project_warnings)
    add_custom_command(OUTPUT "${generated}.stamp"
                       COMMAND ${CMAKE_COMMAND} -E rm -rf "${generated}"
                       COMMAND ${name}_seeds "${generated}" ${FUZZ_SEED_GENERATOR_ARGS}
                       COMMAND ${CMAKE_COMMAND} -E touch "${generated}.stamp"
                       DEPENDS ${name}_seeds ${FUZZ_SEED_GENERATOR_DEPENDS}
                       COMMENT "Writing the generated seeds of ${name}")
    # Part of the whole build too: a build of everything runs the fuzz tests.
    add_custom_target(${name}_seed_files ALL DEPENDS "${generated}.stamp")
    add_dependencies(fuzz_targets ${name}_seed_files)
    list(APPEND seed_folders "${generated}")
  endif()

  # New inputs go to a fresh folder in the build tree, never into the seeds.
  set(work "${PROJECT_BINARY_DIR}/fuzz_work/${name}")
  list(JOIN seed_folders ":" seeds)
  add_test(NAME fuzz.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run-target "${work}" "${seeds}" ${FUZZ_SECONDS}
                   $<TARGET_FILE:${name}> ${FUZZ_ARGS})
  # The longest tests of their build: started first, so that the short ones
  # fill the other cores instead of leaving one target running alone.
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300 COST ${FUZZ_SECONDS})
endfunction()
