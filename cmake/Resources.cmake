# Resource files (PNG pictures and the like) under engine/resources/files/ are compiled into the
# program as byte arrays and found at run time by name (see engine/resources/LXResources.h).
file(GLOB_RECURSE LORVEX_RESOURCE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/engine/resources/files/*")
set(LORVEX_RESOURCE_CPP "${CMAKE_BINARY_DIR}/generated/LXResourceData.cpp")
add_custom_command(
  OUTPUT "${LORVEX_RESOURCE_CPP}"
  COMMAND ${CMAKE_COMMAND} -DOUT=${LORVEX_RESOURCE_CPP} -DROOT=${CMAKE_SOURCE_DIR}/engine/resources/files
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
  DEPENDS ${LORVEX_RESOURCE_FILES} ${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake
  COMMENT "Embedding resources")
target_sources(lorvex_engine PRIVATE "${LORVEX_RESOURCE_CPP}")
set_source_files_properties("${LORVEX_RESOURCE_CPP}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
