# cmake -DNM=<nm> -DLIBRARY=<libkelvra.so> -P check_exports.cmake
# Fails unless the library defines exactly its 28 stl_* exports and its
# kelvra_* extensions, and nothing else, in its dynamic symbol table.
set(extensions kelvra_background_size kelvra_model_units kelvra_move kelvra_set_shading kelvra_measure_mesh kelvra_mesh_job_begin
  kelvra_mesh_job_run kelvra_mesh_job_free kelvra_mesh_job_read kelvra_view_get kelvra_view_set kelvra_reflect_y
  kelvra_scale_to_fit kelvra_load_file kelvra_load_box_text kelvra_set_overhang
  kelvra_overhang_area kelvra_show_faults kelvra_fault_places kelvra_get_fault_place
  kelvra_mesh_job_find_faults kelvra_mesh_job_keep_faults kelvra_pick_at kelvra_project kelvra_set_pick_record
  kelvra_set_turning kelvra_probe_file
  kelvra_set_section kelvra_measure_section)
set(expected ${extensions}
  stl_CenterModel stl_ChangeSize stl_ChangeZ stl_CreateCube stl_CreateSphere
  stl_GetDLLVersion stl_GetDataArrays stl_GetDataPointers stl_GetPointCount
  stl_GetTriangleCount stl_LoadBGImage stl_LoadObjectFromFile stl_MoveDown stl_MoveLeft
  stl_MoveRight stl_MoveUp stl_Render stl_Reset stl_ResizeImage stl_RotateAboutXAxis
  stl_RotateAboutYAxis stl_RotateAboutZAxis stl_ScaleToFit stl_SetData stl_SetGradientDir
  stl_SetPointGradientColors stl_SetPointHighLow stl_SetTriangleGradientColors)

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}: ${errors}")
endif()

# Lines read "<address> <type> <name>"; a version suffix is not part of the name.
set(defined)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] +([^ @]+)")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(extra ${defined})
list(REMOVE_ITEM extra ${expected})
set(missing ${expected})
if(defined)
  list(REMOVE_ITEM missing ${defined})
endif()
if(extra OR missing)
  message(FATAL_ERROR "libkelvra exports differ.\n  unexpected: ${extra}\n  missing: ${missing}")
endif()
list(LENGTH defined count)
message(STATUS "libkelvra defines exactly its ${count} exports")
