# Who maintains the package: the Maintainer field and the changelog's
# signature. DEBFULLNAME and DEBEMAIL, as Debian's own tools take them, when
# both are set at configure time (or DEBEMAIL alone as "Name <address>");
# else MIRDAX_MAINTAINER. No address is made up from anything else.
set(MIRDAX_MAINTAINER "MIRDAX maintainers <maintainers@users.noreply.c-seed-14b46115.example>"
    CACHE STRING "Maintainer named in the package when DEBFULLNAME and DEBEMAIL are not set")

if(DEFINED ENV{DEBEMAIL} AND "$ENV{DEBEMAIL}" MATCHES "^[^<>]+ <[^<>]+@[^<>]+>$")
  set(MIRDAX_PACKAGE_MAINTAINER "$ENV{DEBEMAIL}")
elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(MIRDAX_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(MIRDAX_PACKAGE_MAINTAINER "${MIRDAX_MAINTAINER}")
endif()
message(STATUS "Package maintainer: ${MIRDAX_PACKAGE_MAINTAINER}")
