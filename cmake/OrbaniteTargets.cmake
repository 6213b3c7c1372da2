# The project's own targets turn warnings into errors in the normal build;
# third-party code (the toolkit) keeps its own flags.
function(orbanite_own_target target)
  if(ORBANITE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# One library per subsystem, built from every source file below its folder.
# A subsystem without sources yet is an interface library, so the targets
# above it can already link against it.
function(orbanite_subsystem target dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(sources)
    add_library(${target} STATIC ${sources})
    orbanite_own_target(${target})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARGN})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()

# One test executable per *_test.cpp file of a folder; ctest runs every
# test case in a process of its own, so process-wide values start fresh.
# The executables whose name matches ORBANITE_CONCURRENCY_TESTS carry the
# "concurrency" label; the ThreadSanitizer build makes only those.
function(orbanite_test_folder dir)
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(source ${test_sources})
    get_filename_component(name ${source} NAME_WE)
    get_filename_component(group ${dir} NAME)
    set(exe ${group}_${name})
    set(properties ENVIRONMENT "ORBANITE_SOURCE_DIR=${PROJECT_SOURCE_DIR}" TIMEOUT 600)
    if(exe MATCHES "${ORBANITE_CONCURRENCY_TESTS}")
      list(APPEND properties LABELS concurrency)
    elseif(ORBANITE_TSAN)
      continue()
    endif()
    add_executable(${exe} ${source})
    orbanite_own_target(${exe})
    target_link_libraries(${exe} PRIVATE orbanite_test_support ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${properties})
  endforeach()
endfunction()

# One benchmark executable per *_bench.cpp file.
function(orbanite_bench_folder dir)
  file(GLOB bench_sources CONFIGURE_DEPENDS ${dir}/*_bench.cpp)
  foreach(source ${bench_sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    orbanite_own_target(${name})
    target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
  endforeach()
endfunction()
