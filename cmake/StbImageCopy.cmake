# stb_image_checked.h: a copy of the distribution's stb_image.h with checks
# added against faults that hostile JPEG files reach:
# - a Huffman table is built without checking that the sixteen code counts
#   fit its 257 entries, so the file writes past the table;
# - the bit reader's count goes negative after a marker inside the coded
#   data, and the next refill shifts by more than 31 (undefined);
# - a scan may use a Huffman table the file never defined, whose search for
#   the code length then runs past the table's 18 limits.
# Each fix replaces one exact line of the header. A header where one no
# longer matches (another stb release) fails the configure, naming it: the
# fault may be fixed there or merely moved, and someone has to look. The
# header is a configure dependency, so a new one is checked at once.
#
# Also runs as a script, for its test:
#   cmake -DSTB_IMAGE_HEADER=... -DSTB_IMAGE_COPY=... -P StbImageCopy.cmake

# Replaces `from` by `to` in the text held by the variable `text_var`;
# FATAL_ERROR when `from` does not occur exactly once.
function(stb_image_replace text_var name from to)
  string(FIND "${${text_var}}" "${from}" first)
  string(FIND "${${text_var}}" "${from}" last REVERSE)
  if(first EQUAL -1)
    message(FATAL_ERROR "stb_image copy: the fix \"${name}\" does not apply to ${STB_IMAGE_HEADER}: "
                        "no line \"${from}\" (another stb release?)")
  endif()
  if(NOT first EQUAL last)
    message(FATAL_ERROR "stb_image copy: the fix \"${name}\" is ambiguous in ${STB_IMAGE_HEADER}: "
                        "\"${from}\" occurs more than once")
  endif()
  string(REPLACE "${from}" "${to}" replaced "${${text_var}}")
  set(${text_var} "${replaced}" PARENT_SCOPE)
endfunction()

# Writes the checked copy of `header` to `copy` (rewritten only when its
# text changes, so that a reconfigure recompiles nothing).
function(stb_image_checked_copy header copy)
  set(STB_IMAGE_HEADER "${header}")
  file(READ "${header}" text)
  stb_image_replace(text "Huffman size list"
    "h->size[k++] = (stbi_uc) (i+1);"
    "{ if (k >= 256) return stbi__err(\"bad size list\",\"Corrupt JPEG\"); h->size[k++] = (stbi_uc) (i+1); }")
  stb_image_replace(text "bit reader count"
    "j->code_buffer |= b << (24 - j->code_bits);"
    "if (j->code_bits < 0) j->code_bits = 0; j->code_buffer |= b << (24 - j->code_bits);")
  stb_image_replace(text "Huffman code search"
    "for (k=FAST_BITS+1 ; ; ++k)"
    "for (k=FAST_BITS+1 ; k < 17; ++k)")
  file(WRITE "${copy}.new" "${text}")
  configure_file("${copy}.new" "${copy}" COPYONLY)
  file(REMOVE "${copy}.new")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  stb_image_checked_copy("${STB_IMAGE_HEADER}" "${STB_IMAGE_COPY}")
endif()
