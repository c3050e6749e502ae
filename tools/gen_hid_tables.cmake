# Turns the USB keyboard layouts (data/hid_layouts.tsv, then data/hid_layout_overrides.tsv,
# whose rows win) into the rows the program's tables are built from:
#   cmake -DLAYOUTS=... -DOVERRIDES=... -DOUT=.../hid_layouts.inc -P gen_hid_tables.cmake
# Each data line "layout code usage mods dead deadmods # comment" (hexadecimal but the layout)
# becomes "{layout, 0xCODE, 0xUSAGE, 0xMODS, 0xDEAD, 0xDEADMODS},"; a malformed line stops the
# build with its file and line number.
set(out "// Generated from data/hid_layouts.tsv and data/hid_layout_overrides.tsv by tools/gen_hid_tables.cmake.\n")
foreach(file ${LAYOUTS} ${OVERRIDES})
  # Read whole and split by hand: file(STRINGS) hands back a CMake list, in which the comment
  # characters "[", "]", "\" and ";" of some rows would join or split lines (a "[" merged the
  # rows of "\" and "]" into its own, and they were lost).
  file(READ ${file} content)
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "[" "(" content "${content}")
  string(REPLACE "]" ")" content "${content}")
  string(REPLACE "\\" "/" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    string(REGEX REPLACE "#.*$" "" data "${line}")
    string(STRIP "${data}" data)
    if(data STREQUAL "")
      continue()
    endif()
    if(NOT data MATCHES "^([0-9]+)[ \t]+([0-9A-Fa-f][0-9A-Fa-f])[ \t]+([0-9A-Fa-f][0-9A-Fa-f])[ \t]+([0-9A-Fa-f][0-9A-Fa-f])[ \t]+([0-9A-Fa-f][0-9A-Fa-f])[ \t]+([0-9A-Fa-f][0-9A-Fa-f])$")
      message(FATAL_ERROR "${file}:${n}: expected layout code usage mods dead deadmods")
    endif()
    if(CMAKE_MATCH_1 GREATER 11)
      message(FATAL_ERROR "${file}:${n}: layout ${CMAKE_MATCH_1} is not 0 to 11")
    endif()
    string(APPEND out "{${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}, 0x${CMAKE_MATCH_3}, 0x${CMAKE_MATCH_4}, 0x${CMAKE_MATCH_5}, 0x${CMAKE_MATCH_6}},\n")
  endforeach()
endforeach()
file(WRITE ${OUT}.tmp "${out}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
