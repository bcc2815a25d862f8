# The program's icon as resource script lines: each PNG image of the icon set
# as an icon image resource (type 3, RT_ICON) of its own, as Windows takes PNG
# images in icons, and the icon directory (type 14, RT_GROUP_ICON) that lists
# them written out as data, so that no icon file has to be made or kept.
function(kelvo_icon_resources out_var group_id)
    set(sizes 16 24 32 48 64 128 256)
    list(LENGTH sizes count)
    set(images "")
    # GRPICONDIR: reserved, type 1 (icon), count.
    set(directory "${group_id} 14\nBEGIN\n    0, 1, ${count}")
    set(image_id 100)
    foreach(size IN LISTS sizes)
        math(EXPR image_id "${image_id} + 1")
        set(png "${PROJECT_SOURCE_DIR}/dist/icons/${KELVO_APP_ID}-${size}.png")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${png}")
        file(SIZE "${png}" bytes)
        string(APPEND images "${image_id} 3 \"${png}\"\n")
        # GRPICONDIRENTRY: width and height in a byte each (0 for 256), no
        # palette, planes 1, 32 bits, the image's size (a 32-bit value), its id.
        if(size EQUAL 256)
            set(edge 0)
        else()
            set(edge ${size})
        endif()
        math(EXPR width_height "${edge} + ${edge} * 256")
        string(APPEND directory ",\n    ${width_height}, 0, 1, 32, ${bytes}L, ${image_id}")
    endforeach()
    string(APPEND directory "\nEND\n")
    set(${out_var} "${images}\n${directory}" PARENT_SCOPE)
endfunction()
