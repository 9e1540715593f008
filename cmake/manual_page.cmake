# The manual page mirdax(1), with the project's version and release date put
# into its title line, and its copy compressed for installing (gzip -9n: no
# name or time stamp in it, so the same page gives the same bytes).
find_program(GZIP_PROGRAM gzip REQUIRED)

configure_file(${PROJECT_SOURCE_DIR}/doc/mirdax.1.in ${PROJECT_BINARY_DIR}/mirdax.1 @ONLY)

# Compresses `file` into file.gz beside it. At configure time, as the page
# itself is made, so that cmake --install finds both after a build of the
# program alone; editing a template configures again.
function(mirdax_compressed file)
  execute_process(COMMAND ${GZIP_PROGRAM} -9nkf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
endfunction()

mirdax_compressed(${PROJECT_BINARY_DIR}/mirdax.1)
