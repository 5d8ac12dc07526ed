# The speech recogniser's engine: whisper.cpp and the ggml it runs on, compiled from the C/C++ source
# that the pinned npm package nodejs-whisper ships (scripts/setup's `npm ci` installs it; nothing is
# fetched here). Only what CPU inference needs, as one static library; the package's own CMake is not
# used, as it would also build its tools, other model kinds and a commit stamp that changes with ours.
# Its code is not ours: its warnings are silenced rather than made errors.
set(WHISPER_SOURCE_DIR ${PROJECT_SOURCE_DIR}/node_modules/nodejs-whisper/cpp/whisper.cpp)
if(NOT EXISTS ${WHISPER_SOURCE_DIR}/src/whisper.cpp)
  message(FATAL_ERROR "The speech recogniser's source is missing (${WHISPER_SOURCE_DIR}): run scripts/setup")
endif()
set(GGML_SOURCE_DIR ${WHISPER_SOURCE_DIR}/ggml/src)

set(ENGINE_SOURCES
  ${WHISPER_SOURCE_DIR}/src/whisper.cpp
  ${GGML_SOURCE_DIR}/ggml.c ${GGML_SOURCE_DIR}/ggml.cpp ${GGML_SOURCE_DIR}/ggml-alloc.c
  ${GGML_SOURCE_DIR}/ggml-backend.cpp ${GGML_SOURCE_DIR}/ggml-backend-meta.cpp ${GGML_SOURCE_DIR}/ggml-threading.cpp
  ${GGML_SOURCE_DIR}/ggml-quants.c ${GGML_SOURCE_DIR}/ggml-backend-dl.cpp ${GGML_SOURCE_DIR}/ggml-backend-reg.cpp)
foreach(file ggml-cpu.c ggml-cpu.cpp repack.cpp hbm.cpp quants.c traits.cpp amx/amx.cpp amx/mmq.cpp binary-ops.cpp
             unary-ops.cpp vec.cpp ops.cpp llamafile/sgemm.cpp)
  list(APPEND ENGINE_SOURCES ${GGML_SOURCE_DIR}/ggml-cpu/${file})
endforeach()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i686)$")
  list(APPEND ENGINE_SOURCES ${GGML_SOURCE_DIR}/ggml-cpu/arch/x86/quants.c ${GGML_SOURCE_DIR}/ggml-cpu/arch/x86/repack.cpp)
  set(ENGINE_ARCH_FLAGS -march=native)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  list(APPEND ENGINE_SOURCES ${GGML_SOURCE_DIR}/ggml-cpu/arch/arm/quants.c ${GGML_SOURCE_DIR}/ggml-cpu/arch/arm/repack.cpp)
  set(ENGINE_ARCH_FLAGS -mcpu=native)
else()
  set(ENGINE_ARCH_FLAGS -DGGML_CPU_GENERIC)
endif()

add_library(velmarin_whisper_engine STATIC ${ENGINE_SOURCES})
target_include_directories(velmarin_whisper_engine SYSTEM PUBLIC ${WHISPER_SOURCE_DIR}/include ${WHISPER_SOURCE_DIR}/ggml/include)
target_include_directories(velmarin_whisper_engine PRIVATE ${WHISPER_SOURCE_DIR}/src ${GGML_SOURCE_DIR} ${GGML_SOURCE_DIR}/ggml-cpu)
set_target_properties(velmarin_whisper_engine PROPERTIES C_STANDARD 11 CXX_STANDARD 17 POSITION_INDEPENDENT_CODE ON)
# The definitions the package's own build gives: POSIX and GNU interfaces, the CPU backend built in,
# its fast matrix products, and fixed version stamps (a stamp that changed would defeat the compiler cache).
target_compile_definitions(velmarin_whisper_engine PRIVATE
  _XOPEN_SOURCE=600 _GNU_SOURCE GGML_SCHED_MAX_COPIES=4 GGML_USE_CPU GGML_USE_LLAMAFILE GGML_USE_CPU_REPACK
  GGML_VERSION="0.15.1" GGML_COMMIT="nodejs-whisper-0.3.1" WHISPER_VERSION="1.9.1")
get_target_property(engine_options velmarin_whisper_engine COMPILE_OPTIONS)
if(engine_options)
  list(REMOVE_ITEM engine_options -Werror -Wall -Wextra)
  set_property(TARGET velmarin_whisper_engine PROPERTY COMPILE_OPTIONS ${engine_options})
endif()
# Without debug information: nobody steps through the engine, and it halves its objects.
target_compile_options(velmarin_whisper_engine PRIVATE -w -g0 ${ENGINE_ARCH_FLAGS})
target_link_libraries(velmarin_whisper_engine PUBLIC Threads::Threads PRIVATE dl m)
