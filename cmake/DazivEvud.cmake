# Helpers that give every layer, test folder, benchmark and fuzzer the same shape.

# dz_add_layer(NAME DEPENDS targets...)
# A static library dz_NAME from every .cpp and .h in src/NAME and its subfolders (resources in
# *.qrc too).
function(dz_add_layer name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|qrc)$")
    if(sources)
        set(scope PUBLIC)
        add_library(dz_${name} STATIC ${sources})
    else()
        # A layer whose first unit is not written yet still takes part in the dependency graph.
        set(scope INTERFACE)
        add_library(dz_${name} INTERFACE)
    endif()
    target_include_directories(dz_${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(dz_${name} ${scope} ${ARG_DEPENDS})
endfunction()

# dz_add_test(NAME LIBS targets...)
# A GoogleTest program test_NAME from every .cpp in tests/NAME and its subfolders, its cases
# registered with CTest. Fixtures in tests/NAME itself are included by their bare names.
function(dz_add_test name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()
    endif()
    foreach(lib ${ARG_LIBS})
        if(NOT TARGET ${lib})
            return() # a widgets test in a core-only build
        endif()
    endforeach()
    add_executable(test_${name} ${sources})
    target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    target_compile_definitions(test_${name} PRIVATE
        DZ_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
        DZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        DZ_BINARY_DIR="${PROJECT_BINARY_DIR}")
    # The sanitizers make the heaviest cases several times slower: they get longer to finish.
    if(DZ_SANITIZE)
        set(timeout 300)
    else()
        set(timeout 60)
    endif()
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${timeout})
endfunction()

# dz_add_benchmark(NAME LIBS targets...)
# A Google Benchmark program bench_NAME from bench/NAME/*.cpp.
function(dz_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    find_package(benchmark REQUIRED)
    add_executable(bench_${name} ${sources})
    target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/common)
    target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# dz_add_fuzzer(NAME LIBS targets...)
# A libFuzzer program fuzz_NAME from fuzz/NAME/*.cpp; seeds in fuzz/NAME/corpus.
function(dz_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(fuzz_${name} ${sources})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
endfunction()

# Adds every subfolder of the current folder that has its own CMakeLists.txt, except those named.
function(dz_add_subfolders)
    cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
        get_filename_component(name ${child} NAME)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND NOT name IN_LIST ARG_EXCEPT)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
