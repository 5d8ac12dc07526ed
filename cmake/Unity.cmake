# Unity builds: a target's C++ files compiled a batch at a time, each batch one translation unit that
# includes its files, so the standard library and the JSON library are parsed once a batch instead of
# once a file (a file's own code is a few per cent of what it compiles). docs/performance.md, "The build".
#
# CMake's own unity build writes absolute paths into its batch files, so a clone in another folder
# would find nothing in the compiler cache (cmake/CompilerCache.cmake). The batches here name their
# files relative to the batch file, which lies in the build folder inside the clone: the same bytes in
# every clone. A file that cannot share a unit (its names clash with another's) says so with the source
# property VELMARIN_ALONE and is compiled on its own.
#
# -DVELMARIN_UNITY=OFF compiles file by file, which an edit-compile loop on one file may prefer.
option(VELMARIN_UNITY "Compile each library's files in batches (unity build)" ON)
set(VELMARIN_UNITY_BATCH 8 CACHE STRING "Files in one unity batch")

if(VELMARIN_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # In a batch every file but the first is an included file, and GCC then warns (an error with
  # -Werror) about a coroutine frame holding a type of a file's anonymous namespace, as it would in a
  # header shared by several files. Here the batch is the only file including it.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# velmarin_unity(<target>...): batches the C++ files (.cpp) of each target, in the order the target
# lists them. Call it once every file has been added to the target.
function(velmarin_unity)
  if(NOT VELMARIN_UNITY)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    get_target_property(binaryDir ${target} BINARY_DIR)
    set(unityDir ${binaryDir}/${target}.unity)
    set(batch "")
    set(inBatch 0)
    set(index 0)
    set(batchFiles "")
    foreach(source IN LISTS sources ITEMS "")
      if(NOT source STREQUAL "")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${sourceDir} NORMALIZE OUTPUT_VARIABLE file)
        if(NOT file MATCHES "\\.cpp$")
          continue()
        endif()
        # A file with definitions or options of its own keeps them only compiled alone.
        get_property(alone SOURCE ${file} TARGET_DIRECTORY ${target} PROPERTY VELMARIN_ALONE)
        get_property(definitions SOURCE ${file} TARGET_DIRECTORY ${target} PROPERTY COMPILE_DEFINITIONS)
        get_property(options SOURCE ${file} TARGET_DIRECTORY ${target} PROPERTY COMPILE_OPTIONS)
        if(alone OR definitions OR options)
          continue()
        endif()
        file(RELATIVE_PATH relative ${unityDir} ${file})
        string(APPEND batch "#include \"${relative}\"\n")
        list(APPEND batchFiles ${file})
        math(EXPR inBatch "${inBatch} + 1")
      endif()
      # A batch is written when it is full, and the last one when the list ends.
      if(inBatch GREATER 0 AND (inBatch EQUAL VELMARIN_UNITY_BATCH OR source STREQUAL ""))
        set(batchFile ${unityDir}/batch_${index}.cpp)
        # Rewritten only when its list changes, so a new configure compiles nothing again.
        file(CONFIGURE OUTPUT ${batchFile} CONTENT "${batch}")
        target_sources(${target} PRIVATE ${batchFile})
        set_source_files_properties(${batchFiles} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR index "${index} + 1")
        set(batch "")
        set(batchFiles "")
        set(inBatch 0)
      endif()
    endforeach()
  endforeach()
endfunction()
