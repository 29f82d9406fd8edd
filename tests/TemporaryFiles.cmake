# With PREPARE: empties the folder the tests write their temporary files to. Without: fails when
# a test left something of ours there (inkwarden-* folders and files), naming it.
if(PREPARE)
  file(REMOVE_RECURSE ${FOLDER})
  file(MAKE_DIRECTORY ${FOLDER})
  return()
endif()
file(GLOB left RELATIVE ${FOLDER} ${FOLDER}/inkwarden-*)
if(left)
  list(JOIN left "\n  " shown)
  message(FATAL_ERROR "tests left these behind in ${FOLDER}:\n  ${shown}")
endif()
