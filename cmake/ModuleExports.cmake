# Writes a module's link version script: its entry points and the names its code marked with
# EXPORT_SYMBOL (the __hk_ksym_<name> markers) are global, everything else is local, so a later
# module can import exactly what was exported. Runs in script mode between compile and link.
#   -DOUT=<map file> -DNM=<nm> -DOBJECTS=<object files separated by |>
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
# One nm for all objects: a process per object made a large module's link slow.
execute_process(COMMAND ${NM} --defined-only ${OBJECTS} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${OBJECTS}")
endif()
string(REGEX MATCHALL "__hk_ksym_[A-Za-z0-9_]+" found "${out}")
set(names "")
foreach(f IN LISTS found)
  string(REPLACE "__hk_ksym_" "" n "${f}")
  list(APPEND names "${n}")
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n  global:\n    init_module;\n    cleanup_module;\n    hk_this_module;\n")
foreach(n IN LISTS names)
  string(APPEND text "    ${n};\n")
endforeach()
string(APPEND text "  local:\n    *;\n};\n")
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
