# Each Qt layer is one static library made of every source in its folder, so adding a
# window or module needs no edit here.
function(lw_layer name dir)
  file(GLOB _sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h
       ${PROJECT_SOURCE_DIR}/${dir}/*.qrc)
  if(NOT _sources)
    file(WRITE ${PROJECT_BINARY_DIR}/${name}_empty.cpp "// placeholder for an empty layer\n")
    set(_sources ${PROJECT_BINARY_DIR}/${name}_empty.cpp)
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN} lwbuildsettings)
endfunction()
