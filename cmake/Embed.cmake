# Writes OUT: one `inline constexpr std::string_view` per input file, named after the file
# (k + its name with every other character than letters and digits made "_":
# 0001_library.sql gives k0001_library_sql), inside namespace NS.
file(WRITE "${OUT}.tmp" "#pragma once\n#include <string_view>\nnamespace ${NS} {\n")
foreach(f IN LISTS INPUTS)
  get_filename_component(base "${f}" NAME)
  string(REGEX REPLACE "[^A-Za-z0-9]" "_" id "${base}")
  set(id "k${id}")
  file(READ "${f}" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR bytes "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${hex}")
  file(APPEND "${OUT}.tmp" "inline constexpr char ${id}_data[] = {${chars} 0};\n")
  file(APPEND "${OUT}.tmp" "inline constexpr std::string_view ${id} {${id}_data, ${bytes}};\n")
endforeach()
file(APPEND "${OUT}.tmp" "}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
