# The documentation files every Debian package carries: the changelog, in
# Debian's format and compressed, and the copyright file in the
# machine-readable format with the licence's text taken from LICENSE.

# RFC 2822 form of the release date for the changelog's signature line
# ("Thu, 24 Dec 2026 00:00:00 +0000"); the weekday by Sakamoto's method.
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" date_ok
       "${MIRDAX_RELEASE_DATE}")
if(NOT date_ok)
  message(FATAL_ERROR "MIRDAX_RELEASE_DATE must be YYYY-MM-DD, not '${MIRDAX_RELEASE_DATE}'")
endif()
math(EXPR release_year "${CMAKE_MATCH_1}")
math(EXPR release_month "1${CMAKE_MATCH_2} - 100")
math(EXPR release_day "1${CMAKE_MATCH_3} - 100")
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(day_names Sun Mon Tue Wed Thu Fri Sat)
math(EXPR month_index "${release_month} - 1")
list(GET month_offsets ${month_index} month_offset)
list(GET month_names ${month_index} month_name)
set(year_for_weekday ${release_year})
if(release_month LESS 3)
  math(EXPR year_for_weekday "${release_year} - 1")
endif()
math(EXPR weekday "(${year_for_weekday} + ${year_for_weekday} / 4 - ${year_for_weekday} / 100 \
+ ${year_for_weekday} / 400 + ${month_offset} + ${release_day}) % 7")
list(GET day_names ${weekday} day_name)
set(MIRDAX_RELEASE_DATE_RFC2822
    "${day_name}, ${CMAKE_MATCH_3} ${month_name} ${release_year} 00:00:00 +0000")

configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
mirdax_compressed(${PROJECT_BINARY_DIR}/changelog)

# The licence's permission notice, each line indented by one blank and each
# empty line a lone " .", as the format's License field wants it.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence_text)
string(FIND "${licence_text}" "Permission is hereby granted" notice_start)
if(notice_start LESS 0)
  message(FATAL_ERROR "LICENSE holds no permission notice")
endif()
string(SUBSTRING "${licence_text}" ${notice_start} -1 licence_notice)
string(STRIP "${licence_notice}" licence_notice)
string(REPLACE "\n\n" "\n.\n" licence_notice "${licence_notice}")
string(REPLACE "\n" "\n " MIRDAX_LICENCE_NOTICE "${licence_notice}")
configure_file(${PROJECT_SOURCE_DIR}/doc/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
