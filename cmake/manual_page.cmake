# The manual page mirdax(1), with the project's version put into its title
# line.
configure_file(${PROJECT_SOURCE_DIR}/doc/mirdax.1.in ${PROJECT_BINARY_DIR}/mirdax.1 @ONLY)
