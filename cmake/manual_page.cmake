# The manual page mirdax(1), with the project's version and release date put
# into its title line, and its copy compressed for installing (gzip -9n: no
# name or time stamp in it, so the same page gives the same bytes).
find_program(GZIP_PROGRAM gzip REQUIRED)

configure_file(${PROJECT_SOURCE_DIR}/doc/mirdax.1.in ${PROJECT_BINARY_DIR}/mirdax.1 @ONLY)

# Compresses `file` into file.gz beside it, as part of every build.
function(mirdax_compressed target file)
  add_custom_command(OUTPUT ${file}.gz
                     COMMAND ${GZIP_PROGRAM} -9nkf ${file}
                     DEPENDS ${file}
                     COMMENT "Compressing ${file}"
                     VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
endfunction()

mirdax_compressed(mirdax_manual_page ${PROJECT_BINARY_DIR}/mirdax.1)
