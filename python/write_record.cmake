# Run by cmake --install after the package's files are in place: writes the RECORD of the
# package's dist-info folder, the list of its installed files relative to the site folder, by
# which pip lists it and pip uninstall removes it. Given ORVANE_SITE_DIR (relative to the
# prefix, or absolute) and ORVANE_DIST_INFO (the folder's name).
if(IS_ABSOLUTE "${ORVANE_SITE_DIR}")
    set(site "$ENV{DESTDIR}${ORVANE_SITE_DIR}")
else()
    set(site "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ORVANE_SITE_DIR}")
endif()
file(GLOB_RECURSE files RELATIVE "${site}" "${site}/orvane/*" "${site}/${ORVANE_DIST_INFO}/*")
list(FILTER files EXCLUDE REGEX "(__pycache__/|/RECORD$)")
list(SORT files)
list(APPEND files "${ORVANE_DIST_INFO}/RECORD")
set(record "")
foreach(file ${files})
    string(APPEND record "${file},,\n")
endforeach()
file(WRITE "${site}/${ORVANE_DIST_INFO}/RECORD" "${record}")
