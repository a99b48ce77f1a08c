# The VST3 plug-in is built from a copy of the framework's plug-in client module with the patches
# in cmake/patches applied. JUCE builds each plug-in format's wrapper from an interface library
# (juce_audio_plugin_client_VST3) whose sources live in the installed module; here those sources are
# pointed at the patched copy in the build folder. The shared code, the standalone program and every
# other framework module stay as installed. Include this file after find_package(JUCE).
#
# VORDA_PATCH_VST3_WRAPPER=OFF builds the wrapper unpatched. It exists only to show what the patches
# prevent: with it off, Plugin.Vst3SurvivesCorruptedStatesAndStillPlays crashes and
# Plugin.Vst3RestoreUnderAHostLockTellsTheHostAfterwards and
# Plugin.Vst3EditorsLeftOpenKeepTheirRunLoopWhenOthersGo fail.

option(VORDA_PATCH_VST3_WRAPPER "Build the VST3 wrapper from the patched copy of the plug-in client" ON)

function(vorda_build_vst3_wrapper_from_patched_copy)
    if(NOT VORDA_PATCH_VST3_WRAPPER)
        message(WARNING "VORDA_PATCH_VST3_WRAPPER is OFF: the VST3 plug-in is built with the framework's "
                        "unpatched wrapper, which a corrupted host-saved state can crash.")
        return()
    endif()

    set(client_patches
        "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-state-bounds.patch"
        "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-private-section-check.patch"
        "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-values-changed-after-restore.patch"
        "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper-one-run-loop-entry-per-view.patch")

    find_program(VORDA_PATCH_PROGRAM patch REQUIRED)

    if(NOT TARGET juce::juce_audio_plugin_client_VST3)
        message(FATAL_ERROR "juce::juce_audio_plugin_client_VST3 is not defined: include "
                            "PatchedPluginClient.cmake after find_package(JUCE).")
    endif()

    get_target_property(modules_folder juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(installed_client "${modules_folder}/juce_audio_plugin_client")
    set(patched_modules_folder "${CMAKE_BINARY_DIR}/patched-juce-modules")
    set(patched_client "${patched_modules_folder}/juce_audio_plugin_client")

    # The copy is made again only when a patch or the framework's wrapper changed, so a reconfigure
    # does not touch its files and recompile the wrapper.
    set(patch_inputs "${installed_client}/VST3/juce_VST3_Wrapper.cpp" ${client_patches})
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_inputs})

    set(patch_fingerprint "${installed_client}")
    foreach(input IN LISTS patch_inputs)
        file(SHA256 "${input}" input_hash)
        string(APPEND patch_fingerprint ";${input_hash}")
    endforeach()

    set(patch_stamp "${patched_modules_folder}/juce_audio_plugin_client.stamp")
    set(previous_fingerprint "")
    if(EXISTS "${patch_stamp}" AND IS_DIRECTORY "${patched_client}")
        file(READ "${patch_stamp}" previous_fingerprint)
    endif()

    if(NOT previous_fingerprint STREQUAL patch_fingerprint)
        file(REMOVE "${patch_stamp}")
        file(REMOVE_RECURSE "${patched_client}")
        file(MAKE_DIRECTORY "${patched_modules_folder}")
        file(COPY "${installed_client}" DESTINATION "${patched_modules_folder}")

        foreach(patch_file IN LISTS client_patches)
            execute_process(
                COMMAND "${VORDA_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                        --reject-file=- -d "${patched_client}" -i "${patch_file}"
                RESULT_VARIABLE patch_result
                OUTPUT_VARIABLE patch_output
                ERROR_VARIABLE patch_output)
            if(NOT patch_result EQUAL 0)
                file(REMOVE_RECURSE "${patched_client}")
                message(FATAL_ERROR "${patch_file} no longer applies to ${installed_client}. "
                                    "The framework changed: check whether it still needs the fix and "
                                    "update or drop the patch.\n${patch_output}")
            endif()
        endforeach()

        file(WRITE "${patch_stamp}" "${patch_fingerprint}")
    endif()

    # Only the VST3 wrapper's own translation units move to the copy; what they include from other
    # modules still comes from the installed framework.
    get_target_property(vst3_wrapper_target juce::juce_audio_plugin_client_VST3 ALIASED_TARGET)
    get_target_property(wrapper_sources ${vst3_wrapper_target} INTERFACE_SOURCES)
    string(REPLACE "${installed_client}/" "${patched_client}/"
                   patched_wrapper_sources "${wrapper_sources}")
    if(NOT "${patched_client}/juce_audio_plugin_client_VST3.cpp" IN_LIST patched_wrapper_sources)
        message(FATAL_ERROR "The VST3 wrapper target no longer builds juce_audio_plugin_client_VST3.cpp "
                            "from ${installed_client}; cmake/PatchedPluginClient.cmake needs updating.\n"
                            "Sources: ${wrapper_sources}")
    endif()
    set_property(TARGET ${vst3_wrapper_target} PROPERTY INTERFACE_SOURCES ${patched_wrapper_sources})

    message(STATUS "VST3 wrapper built from the patched copy in ${patched_client}")
endfunction()

vorda_build_vst3_wrapper_from_patched_copy()
