# Checks the manual page PAGE: `mandoc -Tlint` and `groff -man -ww -z` must
# report nothing. Run as cmake -DMANDOC=... -DGROFF=... -DPAGE=... -P this.
foreach(check "${MANDOC};-Tlint" "${GROFF};-man;-ww;-z")
  execute_process(COMMAND ${check} "${PAGE}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    list(JOIN check " " command)
    message(FATAL_ERROR "${command} ${PAGE} (status ${status}):\n${out}${err}")
  endif()
endforeach()
