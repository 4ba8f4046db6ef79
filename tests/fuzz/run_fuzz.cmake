# SPDX-License-Identifier: MIT
# Runs the fuzzer a bounded number of times from the seeds, into a corpus
# folder emptied first so that every run starts alike (libFuzzer adds the
# inputs it finds to its first folder, which must not be the seeds').
#   cmake -DFUZZER=... -DSEEDS=... -DDICT=... -DWORK=... -DRUNS=... -P run_fuzz.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
execute_process(
  COMMAND "${FUZZER}" -runs=${RUNS} -seed=1 -max_len=8192 -timeout=10 -max_total_time=240
          -dict=${DICT} -artifact_prefix=${WORK}/ "${WORK}/corpus" "${SEEDS}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzzer failed (${result}); the input that failed is in ${WORK}")
endif()
