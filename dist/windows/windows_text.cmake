# Copies a text file, or joins several (INPUT a list), with CR LF line ends, as
# Windows editors expect; with BOM=ON it starts with a UTF-8 byte order mark,
# so that older Notepads read its Japanese as UTF-8.
# cmake "-DINPUT=file[;file...]" -DOUTPUT=... [-DBOM=ON] -P windows_text.cmake
set(text "")
foreach(input IN LISTS INPUT)
    file(READ "${input}" part)
    string(APPEND text "${part}")
endforeach()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
    string(ASCII 239 187 191 bom)
    set(text "${bom}${text}")
endif()
file(WRITE "${OUTPUT}" "${text}")
