# The themes' catalogue, themes/catalog.txt, read once at configure time.
# quorvel_read_theme_catalog(FILE OUTPUT_DIR) sets QUORVEL_THEME_PACKAGES
# (the package file names, theme 1 first) in the caller's scope and writes
# into OUTPUT_DIR:
#   theme_catalog_rows.inc  the rows of themes/theme_catalog.cpp
#   carried_pictures.rc     the resource lines of app/quorvel.rc: the k-th
#                           distinct preview picture (0-based, in catalogue
#                           order) as RCDATA QUORVEL_CARRIED_PICTURE_FIRST + k
#   carried_pictures.inc    the map of app/carried_pictures.cpp: picture name
#                           to that resource
set(QUORVEL_CARRIED_PICTURE_FIRST 201)

# Writes `content` to `path` unless it holds it already (nothing rebuilds
# after a configure run that changed nothing).
function(quorvel_write_if_changed path content)
    if(EXISTS ${path})
        file(READ ${path} old)
        if(old STREQUAL content)
            return()
        endif()
    endif()
    file(WRITE ${path} "${content}")
endfunction()

function(quorvel_read_theme_catalog catalog output_dir)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${catalog})
    file(STRINGS ${catalog} lines ENCODING UTF-8 REGEX "^[^#]")
    set(packages)
    set(carried)
    set(rows "// Made by the build from themes/catalog.txt.\n")
    foreach(line IN LISTS lines)
        string(REPLACE "\r" "" line "${line}")
        string(REPLACE "|" ";" fields "${line}")
        list(LENGTH fields count)
        if(NOT count EQUAL 3 OR line MATCHES "[\"\\\\]")
            message(FATAL_ERROR "${catalog}: not caption|package|picture: ${line}")
        endif()
        list(GET fields 0 caption)
        list(GET fields 1 package)
        list(GET fields 2 picture)
        list(APPEND packages "${package}")
        if(NOT picture IN_LIST carried)
            list(APPEND carried "${picture}")
        endif()
        string(APPEND rows "{L\"${caption}\", \"${package}\", \"${picture}\"},\n")
    endforeach()

    # The carried pictures: a JPEG as it is in preview/pictures; for a PNG
    # (the preview box shows none) the GIF made of it in preview/carried.
    set(map "// Made by the build from themes/catalog.txt.\n")
    set(rc "// Made by the build from themes/catalog.txt.\n")
    set(id ${QUORVEL_CARRIED_PICTURE_FIRST})
    foreach(picture IN LISTS carried)
        if(picture MATCHES "^(.*)\\.png$")
            set(file ${PROJECT_SOURCE_DIR}/preview/carried/${CMAKE_MATCH_1}.gif)
        else()
            set(file ${PROJECT_SOURCE_DIR}/preview/pictures/${picture})
        endif()
        string(APPEND map "{\"${picture}\", ${id}},\n")
        string(APPEND rc "${id} RCDATA \"${file}\"\n")
        math(EXPR id "${id} + 1")
    endforeach()

    quorvel_write_if_changed(${output_dir}/theme_catalog_rows.inc "${rows}")
    quorvel_write_if_changed(${output_dir}/carried_pictures.inc "${map}")
    quorvel_write_if_changed(${output_dir}/carried_pictures.rc "${rc}")
    set(QUORVEL_THEME_PACKAGES "${packages}" PARENT_SCOPE)
endfunction()
