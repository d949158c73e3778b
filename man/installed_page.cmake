# cmake -DIN=page -DOUT=page -DDATA_DIR=... -DDOC_DIR=... -P installed_page.cmake
# The pages name the folders of the Debian package; an install under another prefix gets
# its own folders in them.
file(READ ${IN} text)
foreach(var DATA_DIR DOC_DIR)
  string(REPLACE "-" "\\-" ${var} "${${var}}")
endforeach()
string(REPLACE "/usr/share/doc/brimvale\\-tools" "${DOC_DIR}" text "${text}")
string(REPLACE "/usr/share/brimvale\\-tools" "${DATA_DIR}" text "${text}")
file(WRITE ${OUT} "${text}")
