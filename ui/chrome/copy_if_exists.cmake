# cmake -DSRC=file -DDST=folder -P copy_if_exists.cmake
if(EXISTS "${SRC}")
    file(COPY "${SRC}" DESTINATION "${DST}")
endif()
