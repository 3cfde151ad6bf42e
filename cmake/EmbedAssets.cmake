# SPDX-License-Identifier: MIT

# Compiles the files under assets/ into the program as byte arrays, so it reads no data
# files at run time. The generated source defines tessel::EMBEDDED_ASSETS (see
# src/engine/embedded_assets.h), keyed by each file's path relative to assets/.

set(TESSEL_ASSET_FILES
    icon.png
    about.png
    prg_template.prg
    player/multi_player.prg
    icons/play.png
    icons/bulb.png
    icons/gear.png
    icons/info.png
    icons/joystick.png
    icons/save.png
    icons/folder.png
    icons/refresh.png
    icons/crop.png
    icons/copy.png
    icons/remove.png
    icons/up.png
    icons/down.png
)

function(tessel_embed_assets output)
    set(inputs "")
    foreach(name IN LISTS TESSEL_ASSET_FILES)
        list(APPEND inputs ${CMAKE_SOURCE_DIR}/assets/${name})
    endforeach()
    string(REPLACE ";" "|" names_arg "${TESSEL_ASSET_FILES}")
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND}
            -DASSET_DIR=${CMAKE_SOURCE_DIR}/assets
            "-DASSET_NAMES=${names_arg}"
            -DOUTPUT=${output}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_assets_script.cmake
        DEPENDS ${inputs} ${CMAKE_SOURCE_DIR}/cmake/embed_assets_script.cmake
        COMMENT "Embedding assets"
        VERBATIM)
endfunction()
