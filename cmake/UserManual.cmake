# The user manual the settings dialogue's "Manual" button opens: the README's section for musicians
# ("## Playing Vorda", up to the next section), written at configure time and copied beside the
# standalone program and into the VST3 bundle's Resources folder after each build.

set(readme "${CMAKE_CURRENT_SOURCE_DIR}/README.md")
set_property(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${readme}")
file(READ "${readme}" readme_text)
string(FIND "${readme_text}" "\n## Playing Vorda" manual_start)
if(manual_start EQUAL -1)
    message(FATAL_ERROR "README.md has no \"## Playing Vorda\" section for the user manual")
endif()
math(EXPR manual_start "${manual_start} + 1")
string(SUBSTRING "${readme_text}" ${manual_start} -1 manual_text)
string(FIND "${manual_text}" "\n## " manual_end)
if(NOT manual_end EQUAL -1)
    string(SUBSTRING "${manual_text}" 0 ${manual_end} manual_text)
endif()
set(VORDA_USER_MANUAL "${CMAKE_CURRENT_BINARY_DIR}/Vorda Manual.md")
file(CONFIGURE OUTPUT "${VORDA_USER_MANUAL}" CONTENT "# Vorda\n\n${manual_text}\n" @ONLY)

add_custom_command(TARGET Vorda_Standalone POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${VORDA_USER_MANUAL}" "$<TARGET_FILE_DIR:Vorda_Standalone>/"
    VERBATIM)
add_custom_command(TARGET Vorda_VST3 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:Vorda_VST3>/../Resources"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${VORDA_USER_MANUAL}" "$<TARGET_FILE_DIR:Vorda_VST3>/../Resources/"
    VERBATIM)
