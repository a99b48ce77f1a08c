# Two framework modules are built from copies with the patches in cmake/patches applied: the plug-in
# client's VST3 wrapper, and the graphics module's X11 windowing. JUCE builds each from an interface
# library whose sources live in the installed module; here those sources are pointed at the patched
# copy in the build folder. Headers and every other module stay as installed, and no patch changes a
# header, so code compiled against the installed headers agrees with the copies. Include this file
# after find_package(JUCE).
#
# VORDA_PATCH_VST3_WRAPPER=OFF builds the wrapper unpatched. It exists only to show what the patches
# prevent: with it off, Plugin.Vst3SurvivesCorruptedStatesAndStillPlays crashes and
# Plugin.Vst3RestoreUnderAHostLockTellsTheHostAfterwards and
# Plugin.Vst3EditorsLeftOpenKeepTheirRunLoopWhenOthersGo fail.

option(VORDA_PATCH_VST3_WRAPPER "Build the VST3 wrapper from the patched copy of the plug-in client" ON)

find_program(VORDA_PATCH_PROGRAM patch REQUIRED)

# Copies the installed framework module into build/patched-juce-modules/ and applies the patches in
# order; sets <module>_patched_folder in the caller to the copy. The copy is made again only when a
# patch or one of the patched files changed, so a reconfigure does not touch its files and recompile.
function(vorda_make_patched_module_copy module patched_files)
    set(patches ${ARGN})
    get_target_property(modules_folder juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(installed "${modules_folder}/${module}")
    set(patched_modules_folder "${CMAKE_BINARY_DIR}/patched-juce-modules")
    set(patched "${patched_modules_folder}/${module}")

    set(patch_inputs ${patches})
    foreach(file IN LISTS patched_files)
        list(APPEND patch_inputs "${installed}/${file}")
    endforeach()
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_inputs})

    set(patch_fingerprint "${installed}")
    foreach(input IN LISTS patch_inputs)
        file(SHA256 "${input}" input_hash)
        string(APPEND patch_fingerprint ";${input_hash}")
    endforeach()

    set(patch_stamp "${patched_modules_folder}/${module}.stamp")
    set(previous_fingerprint "")
    if(EXISTS "${patch_stamp}" AND IS_DIRECTORY "${patched}")
        file(READ "${patch_stamp}" previous_fingerprint)
    endif()

    if(NOT previous_fingerprint STREQUAL patch_fingerprint)
        file(REMOVE "${patch_stamp}")
        file(REMOVE_RECURSE "${patched}")
        file(MAKE_DIRECTORY "${patched_modules_folder}")
        file(COPY "${installed}" DESTINATION "${patched_modules_folder}")

        foreach(patch_file IN LISTS patches)
            execute_process(
                COMMAND "${VORDA_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                        --reject-file=- -d "${patched}" -i "${patch_file}"
                RESULT_VARIABLE patch_result
                OUTPUT_VARIABLE patch_output
                ERROR_VARIABLE patch_output)
            if(NOT patch_result EQUAL 0)
                file(REMOVE_RECURSE "${patched}")
                message(FATAL_ERROR "${patch_file} no longer applies to ${installed}. "
                                    "The framework changed: check whether it still needs the fix and "
                                    "update or drop the patch.\n${patch_output}")
            endif()
        endforeach()

        file(WRITE "${patch_stamp}" "${patch_fingerprint}")
    endif()

    set(${module}_installed_folder "${installed}" PARENT_SCOPE)
    set(${module}_patched_folder "${patched}" PARENT_SCOPE)
endfunction()

# Points an interface library's sources from the installed module at the patched copy; stops when
# the framework no longer builds `expected_source` from the module.
function(vorda_build_from_patched_copy target installed patched expected_source)
    if(NOT TARGET ${target})
        message(FATAL_ERROR "${target} is not defined: include PatchedFramework.cmake after find_package(JUCE).")
    endif()
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
        set(target ${aliased})
    endif()
    get_target_property(sources ${target} INTERFACE_SOURCES)
    string(REPLACE "${installed}/" "${patched}/" patched_sources "${sources}")
    if(NOT "${patched}/${expected_source}" IN_LIST patched_sources)
        message(FATAL_ERROR "${target} no longer builds ${expected_source} from ${installed}; "
                            "cmake/PatchedFramework.cmake needs updating.\nSources: ${sources}")
    endif()
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES ${patched_sources})
    message(STATUS "${expected_source} built from the patched copy in ${patched}")
endfunction()

function(vorda_build_vst3_wrapper_from_patched_copy)
    if(NOT VORDA_PATCH_VST3_WRAPPER)
        message(WARNING "VORDA_PATCH_VST3_WRAPPER is OFF: the VST3 plug-in is built with the framework's "
                        "unpatched wrapper, which a corrupted host-saved state can crash.")
        return()
    endif()

    vorda_make_patched_module_copy(juce_audio_plugin_client "VST3/juce_VST3_Wrapper.cpp"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/patches/juce_VST3_Wrapper-state-bounds.patch"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/patches/juce_VST3_Wrapper-private-section-check.patch"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/patches/juce_VST3_Wrapper-values-changed-after-restore.patch"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/patches/juce_VST3_Wrapper-one-run-loop-entry-per-view.patch")

    # Only the VST3 wrapper's own translation units move to the copy; what they include from other
    # modules still comes from the installed framework.
    vorda_build_from_patched_copy(juce::juce_audio_plugin_client_VST3
        "${juce_audio_plugin_client_installed_folder}" "${juce_audio_plugin_client_patched_folder}"
        juce_audio_plugin_client_VST3.cpp)
endfunction()

function(vorda_build_gui_basics_from_patched_copy)
    vorda_make_patched_module_copy(juce_gui_basics
        "native/juce_linux_Windowing.cpp;native/x11/juce_linux_XWindowSystem.cpp"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/patches/juce_gui_basics-embedded-window-positions.patch")
    vorda_build_from_patched_copy(juce::juce_gui_basics
        "${juce_gui_basics_installed_folder}" "${juce_gui_basics_patched_folder}" juce_gui_basics.cpp)
endfunction()

vorda_build_vst3_wrapper_from_patched_copy()
vorda_build_gui_basics_from_patched_copy()
