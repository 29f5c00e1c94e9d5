# Runs one fuzzer for a bounded time over a fresh copy of its seed corpus.
# cmake -D FUZZER=... -D SEEDS=... -D SCRATCH=... -D SECONDS=... -D MAX_LEN=... -P run_fuzzer.cmake
foreach(variable FUZZER SEEDS SCRATCH SECONDS MAX_LEN)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_fuzzer.cmake needs -D ${variable}=...")
  endif()
endforeach()

# libFuzzer adds what it finds to the first corpus folder and writes a
# crashing input beside the artifact prefix: both stay in the build folder.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/corpus" "${SCRATCH}/artifacts")
file(GLOB seeds "${SEEDS}/*")
if(NOT seeds)
  message(FATAL_ERROR "no seed inputs in ${SEEDS}")
endif()
file(COPY ${seeds} DESTINATION "${SCRATCH}/corpus")

execute_process(
  COMMAND "${FUZZER}"
    -max_total_time=${SECONDS}
    -max_len=${MAX_LEN}
    -timeout=10
    -print_final_stats=1
    -artifact_prefix=${SCRATCH}/artifacts/
    "${SCRATCH}/corpus"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(GLOB found "${SCRATCH}/artifacts/*")
  message(FATAL_ERROR "${FUZZER} failed (${result}); input kept: ${found}")
endif()
