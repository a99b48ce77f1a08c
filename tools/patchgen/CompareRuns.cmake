# Runs the patch generator again into a folder of its own and compares its source with the one
# the build made.
file(REMOVE_RECURSE "${WORK}")
execute_process(
    COMMAND "${GENERATOR}" --patches "${PATCHES}" --reverbs "${REVERBS}" --out "${WORK}" --source "${WORK}/FactoryBank.cpp"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the generator failed: ${result}")
endif()
file(SHA256 "${FIRST}" first)
file(SHA256 "${WORK}/FactoryBank.cpp" second)
if(NOT first STREQUAL second)
    message(FATAL_ERROR "two runs of the generator gave different bytes")
endif()
message(STATUS "identical: ${first}")
