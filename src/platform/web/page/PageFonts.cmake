# The page's fonts, cut to what it writes: the regular face keeps the scripts the game's texts and most of
# its users' names are written in (Latin with its extensions and accents, Greek, Cyrillic, Vietnamese; not
# the phonetic letters nor most arrows), the bold face (the captions painted on buttons and cards) the
# game's own Latin text. Whatever else a name holds comes from the fallback fonts, which the page fetches
# only when a text first needs them (PageFallbackFonts).
# Both keep their kerning and lose the hinting, which stb_truetype does not read. The first frame then
# downloads a tenth of the whole faces. Without fontTools (Debian's python3-fonttools) the faces go whole.
#
#   rummy_page_fonts(FOLDER FILES)   FOLDER: what the page preloads as /assets; FILES: the fonts in it

set(RUMMY_PAGE_FONT_COMMON "U+0020-007E,U+00A0-00FF,U+2010-2027,U+2030-203A,U+20AC,U+25A0-25FF,U+2660-2667,U+FFFD")
set(RUMMY_PAGE_FONT_NAMES "U+0100-024F,U+02B0-036F,U+0370-03FF,U+0400-052F,U+1E00-1EFF,U+20A0-20CF,U+2190-2199")

function(rummy_page_fonts folder files)
  get_filename_component(fonts ${RUMMY_FONT_FILE} DIRECTORY)
  set(out ${CMAKE_BINARY_DIR}/page-assets)
  find_program(RUMMY_HOST_PYTHON python3 HINTS /usr/bin NO_CMAKE_FIND_ROOT_PATH)
  set(cut OFF)
  if(RUMMY_HOST_PYTHON)
    execute_process(COMMAND ${RUMMY_HOST_PYTHON} -c "import fontTools.subset" RESULT_VARIABLE missing
                    OUTPUT_QUIET ERROR_QUIET)
    if(missing EQUAL 0)
      set(cut ON)
    endif()
  endif()
  if(NOT cut)
    message(STATUS "fontTools not found (python3-fonttools): the page carries the whole fonts")
    set(${folder} ${CMAKE_BINARY_DIR}/assets PARENT_SCOPE)
    set(${files} "" PARENT_SCOPE)
    return()
  endif()
  set(made)
  foreach(face DejaVuSans DejaVuSans-Bold)
    set(unicodes ${RUMMY_PAGE_FONT_COMMON})
    if(face STREQUAL "DejaVuSans")
      string(APPEND unicodes ",${RUMMY_PAGE_FONT_NAMES}")
    endif()
    add_custom_command(OUTPUT ${out}/${face}.ttf
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ${RUMMY_HOST_PYTHON} -m fontTools.subset ${fonts}/${face}.ttf --unicodes=${unicodes}
              --layout-features=kern --no-hinting --drop-tables+=FFTM --output-file=${out}/${face}.ttf
      DEPENDS ${fonts}/${face}.ttf
      COMMENT "Cutting ${face} to the page's scripts"
      VERBATIM)
    list(APPEND made ${out}/${face}.ttf)
  endforeach()
  add_custom_target(rummy_page_fonts DEPENDS ${made})
  set(${folder} ${out} PARENT_SCOPE)
  set(${files} ${made} PARENT_SCOPE)
endfunction()
