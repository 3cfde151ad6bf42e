# SPDX-License-Identifier: MIT

# What a release is made of beside the program. The version and the project's address are
# kept in include/tessel/version.h, where the help text, the window and the About dialog read
# them; the package, the manual page and the changelog take them from there too. CHANGELOG.md
# holds what each release brought, LICENSE the licence.

# A string constant of include/tessel/version.h, into the variable out.
function(tessel_version_constant name out)
    set(header ${CMAKE_CURRENT_SOURCE_DIR}/include/tessel/version.h)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(STRINGS ${header} line REGEX " ${name} = \"[^\"]*\"")
    if(NOT line)
        message(FATAL_ERROR "${header} defines no ${name}")
    endif()
    string(REGEX REPLACE ".* ${name} = \"([^\"]*)\".*" "\\1" value "${line}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Makes, in the folder dir, the files installed beside the program: the manual page
# tesselrun.1 (and .gz), the Debian changelog changelog.gz and the machine-readable copyright
# file. The newest release of CHANGELOG.md must be TESSEL_VERSION; its date dates the manual
# page. The target tessel_release_files builds the compressed ones with everything else.
function(tessel_release_files dir)
    set(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
    set(licence_file ${PROJECT_SOURCE_DIR}/LICENSE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog} ${licence_file})

    file(STRINGS ${changelog} newest REGEX "^## " LIMIT_COUNT 1)
    if(NOT newest MATCHES "^## ([^ ]+) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
        message(FATAL_ERROR "CHANGELOG.md: a release's heading is \"## VERSION - YYYY-MM-DD\" "
                            "(the newest is \"${newest}\")")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL TESSEL_VERSION)
        message(FATAL_ERROR "CHANGELOG.md's newest release is ${CMAKE_MATCH_1}, but "
                            "include/tessel/version.h says ${TESSEL_VERSION}: add the release "
                            "to CHANGELOG.md")
    endif()
    set(TESSEL_RELEASE_DATE ${CMAKE_MATCH_2})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/tesselrun.1.in ${dir}/tesselrun.1 @ONLY)

    # The copyright file names the holder and quotes the text of LICENSE, as a DEP-5 licence
    # paragraph: every line indented by one space, an empty line as " .".
    file(READ ${licence_file} licence)
    if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
        message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
    endif()
    set(TESSEL_COPYRIGHT ${CMAKE_MATCH_1})
    string(FIND "${licence}" "Permission is hereby granted" start)
    string(SUBSTRING "${licence}" ${start} -1 text)
    string(STRIP "${text}" text)
    string(REPLACE "\n\n" "\n.\n" text "${text}")
    string(REPLACE "\n" "\n " TESSEL_LICENSE_TEXT " ${text}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${dir}/copyright @ONLY)

    # Compressed as Debian wants them: the most, and without a time stamp or a file name.
    find_program(TESSEL_GZIP gzip REQUIRED)
    add_custom_command(OUTPUT ${dir}/changelog.gz
        COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/debian-changelog.sh ${changelog}
                ${TESSEL_PACKAGE_NAME} ${CPACK_PACKAGE_CONTACT} ${dir}/changelog
        COMMAND ${TESSEL_GZIP} -9nf ${dir}/changelog
        DEPENDS ${changelog} ${PROJECT_SOURCE_DIR}/scripts/debian-changelog.sh
        COMMENT "Debian changelog of CHANGELOG.md"
        VERBATIM)
    add_custom_command(OUTPUT ${dir}/tesselrun.1.gz
        COMMAND ${TESSEL_GZIP} -9nkf ${dir}/tesselrun.1
        DEPENDS ${dir}/tesselrun.1
        VERBATIM)
    add_custom_target(tessel_release_files ALL
        DEPENDS ${dir}/changelog.gz ${dir}/tesselrun.1.gz)
endfunction()
