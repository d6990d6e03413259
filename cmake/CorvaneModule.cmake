# corvane_module(<Name> DIR <dir> API <MACRO> [OUTPUT_NAME <file>] [OUTPUT_DIR <dir>]
#                [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Builds one engine-style module as a shared library: Public/ is exported, Private/ is not, the
# *_API macro marks what leaves the library, and reflected headers go through the header tool.
set(CORVANE_HEADER_TOOL "${CMAKE_SOURCE_DIR}/Host/HeaderTool/HeaderTool.py")
set(CORVANE_WARNINGS -Wall -Wextra -Werror -Wno-invalid-offsetof)

function(corvane_module NAME)
	cmake_parse_arguments(M "" "DIR;API;OUTPUT_NAME;OUTPUT_DIR" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
	file(GLOB_RECURSE Sources CONFIGURE_DEPENDS
		"${M_DIR}/Private/*.cpp" "${M_DIR}/Private/*.h" "${M_DIR}/Public/*.h")
	add_library(${NAME} SHARED ${Sources})
	target_include_directories(${NAME} PRIVATE "${M_DIR}/Private")
	if(EXISTS "${M_DIR}/Public")
		target_include_directories(${NAME} PUBLIC "${M_DIR}/Public")
	endif()
	target_compile_definitions(${NAME} PUBLIC ${M_API}=DLLEXPORT)
	target_compile_options(${NAME} PRIVATE ${CORVANE_WARNINGS})
	target_link_libraries(${NAME} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
	if(M_OUTPUT_NAME)
		# The module manager loads exactly "UnrealEditor-<Module>.so", without the usual "lib".
		set_target_properties(${NAME} PROPERTIES OUTPUT_NAME "${M_OUTPUT_NAME}" PREFIX "")
	endif()
	if(M_OUTPUT_DIR)
		set_target_properties(${NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${M_OUTPUT_DIR}")
	endif()
	corvane_reflect(${NAME} "${M_DIR}" ${M_API})
endfunction()

# corvane_module_rules(<target> <Build.cs>): compiles a plug-in module as the engine's build does, from
# the switches of its rules: without RTTI unless they set bUseRTTI, without exceptions unless they set
# bEnableExceptions. Comments in the rules are not read as switches.
function(corvane_module_rules TARGET RULES)
	file(READ "${RULES}" Text)
	string(REGEX REPLACE "//[^\n]*" "" Text "${Text}")
	string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" Text "${Text}")
	if(NOT Text MATCHES "bUseRTTI[ \t]*=[ \t]*true")
		target_compile_options(${TARGET} PRIVATE -fno-rtti)
	endif()
	if(NOT Text MATCHES "bEnableExceptions[ \t]*=[ \t]*true")
		target_compile_options(${TARGET} PRIVATE -fno-exceptions)
	endif()
	set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${RULES}")
endfunction()

# corvane_game_objects(<target>): <target>Game compiles the module's sources, generated ones too, as a
# cooked game's build would: WITH_EDITOR and WITH_EDITORONLY_DATA at 0, the module's own flags and
# include paths. It proves editor-only code is guarded; the objects are not linked, since the host
# libraries are built for the editor. Not part of the default build: scripts/build --game.
function(corvane_game_objects TARGET)
	get_target_property(Sources ${TARGET} SOURCES)
	get_target_property(Libraries ${TARGET} LINK_LIBRARIES)
	add_library(${TARGET}Game OBJECT EXCLUDE_FROM_ALL ${Sources})
	target_compile_definitions(${TARGET}Game PRIVATE WITH_EDITOR=0 WITH_EDITORONLY_DATA=0
		$<TARGET_PROPERTY:${TARGET},COMPILE_DEFINITIONS>)
	target_include_directories(${TARGET}Game PRIVATE $<TARGET_PROPERTY:${TARGET},INCLUDE_DIRECTORIES>)
	target_compile_options(${TARGET}Game PRIVATE $<TARGET_PROPERTY:${TARGET},COMPILE_OPTIONS>)
	target_link_libraries(${TARGET}Game PRIVATE ${Libraries})
	# The module's header tool run makes the generated sources; building after it keeps that run single.
	add_dependencies(${TARGET}Game ${TARGET})
endfunction()

# Runs the header tool over every header of the module that declares reflected types, as the
# engine's build does: X.h gives X.generated.h (included last by X.h) and X.gen.cpp.
function(corvane_reflect NAME DIR API)
	file(GLOB_RECURSE Headers CONFIGURE_DEPENDS "${DIR}/Public/*.h" "${DIR}/Private/*.h")
	set(Reflected "")
	foreach(Header ${Headers})
		file(STRINGS "${Header}" Marks REGEX "^[ \t]*(UCLASS|UINTERFACE|USTRUCT|UENUM)[ \t]*\\(")
		if(Marks)
			list(APPEND Reflected "${Header}")
		endif()
	endforeach()
	if(NOT Reflected)
		return()
	endif()
	set(GenDir "${CMAKE_BINARY_DIR}/Intermediate/${NAME}")
	set(Outputs "")
	foreach(Header ${Reflected})
		get_filename_component(Base "${Header}" NAME_WE)
		list(APPEND Outputs "${GenDir}/${Base}.generated.h" "${GenDir}/${Base}.gen.cpp")
	endforeach()
	add_custom_command(
		OUTPUT ${Outputs}
		COMMAND ${Python3_EXECUTABLE} "${CORVANE_HEADER_TOOL}" --module ${NAME} --api ${API}
			--output "${GenDir}" ${Reflected}
		DEPENDS ${Reflected} "${CORVANE_HEADER_TOOL}"
		COMMENT "Generating reflection code for ${NAME}"
		VERBATIM)
	target_sources(${NAME} PRIVATE ${Outputs})
	target_include_directories(${NAME} PUBLIC "${GenDir}")
endfunction()

# The Vulkan driver of test and benchmark runs: "lavapipe" (Mesa's CPU driver, the same results on
# every machine), "system" (whatever the Vulkan loader finds at run time, a GPU's driver or a
# VK_DRIVER_FILES of the caller's) or the path of a driver manifest.
set(CORVANE_VULKAN_DRIVER "lavapipe" CACHE STRING "Vulkan driver of test runs: lavapipe, system or a manifest path")
set_property(CACHE CORVANE_VULKAN_DRIVER PROPERTY STRINGS lavapipe system)
set(CorvaneVulkanDriverFiles "")
if(CORVANE_VULKAN_DRIVER STREQUAL "lavapipe")
	file(GLOB CorvaneLavapipeManifests /usr/share/vulkan/icd.d/lvp_icd.*.json /etc/vulkan/icd.d/lvp_icd.*.json)
	# A multi-arch machine has one manifest per architecture: the build's own goes first.
	set(CorvaneOwnManifests ${CorvaneLavapipeManifests})
	list(FILTER CorvaneOwnManifests INCLUDE REGEX "lvp_icd\\.${CMAKE_SYSTEM_PROCESSOR}\\.json$")
	list(PREPEND CorvaneLavapipeManifests ${CorvaneOwnManifests})
	if(CorvaneLavapipeManifests)
		list(GET CorvaneLavapipeManifests 0 CorvaneVulkanDriverFiles)
	else()
		message(WARNING "lavapipe's driver manifest (lvp_icd.*.json, package mesa-vulkan-drivers) is not in "
			"/usr/share/vulkan/icd.d or /etc/vulkan/icd.d: test runs use whatever driver the Vulkan loader finds")
	endif()
elseif(NOT CORVANE_VULKAN_DRIVER STREQUAL "system")
	if(NOT EXISTS "${CORVANE_VULKAN_DRIVER}")
		message(FATAL_ERROR "CORVANE_VULKAN_DRIVER: no driver manifest at ${CORVANE_VULKAN_DRIVER}")
	endif()
	set(CorvaneVulkanDriverFiles "${CORVANE_VULKAN_DRIVER}")
endif()

# The environment of every test and benchmark run.
set(CORVANE_TEST_ENVIRONMENT "CORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
if(CorvaneVulkanDriverFiles)
	list(APPEND CORVANE_TEST_ENVIRONMENT "VK_DRIVER_FILES=${CorvaneVulkanDriverFiles}")
endif()
# A sanitizer run keeps the driver loaded to the end: the Vulkan loader unloads it with the instance,
# and LeakSanitizer would then report the driver's own one-time allocations, held by its globals, as
# leaks of an unnamed module. ASan's runtime must stay first among the preloaded libraries.
if(CORVANE_SANITIZE AND CorvaneVulkanDriverFiles)
	file(READ "${CorvaneVulkanDriverFiles}" CorvaneDriverManifest)
	string(JSON CorvaneDriverLibrary ERROR_VARIABLE CorvaneManifestError GET "${CorvaneDriverManifest}" ICD library_path)
	execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
		OUTPUT_VARIABLE CorvaneAsanRuntime OUTPUT_STRIP_TRAILING_WHITESPACE)
	if(CorvaneManifestError OR NOT EXISTS "${CorvaneDriverLibrary}" OR NOT EXISTS "${CorvaneAsanRuntime}")
		message(WARNING "the Vulkan driver cannot be kept loaded in sanitizer runs (${CorvaneVulkanDriverFiles}): "
			"LeakSanitizer will report its allocations")
	else()
		list(APPEND CORVANE_TEST_ENVIRONMENT "LD_PRELOAD=${CorvaneAsanRuntime}:${CorvaneDriverLibrary}")
	endif()
endif()

# corvane_test(<Name> DIR <dir> LIBS ...): one GoogleTest executable per folder of Tests/.
function(corvane_test NAME)
	cmake_parse_arguments(T "" "DIR" "LIBS" ${ARGN})
	file(GLOB_RECURSE Sources CONFIGURE_DEPENDS "${T_DIR}/*.cpp")
	# Modules that tests build for themselves (Public/ and Private/ folders) are libraries, not tests.
	list(FILTER Sources EXCLUDE REGEX "/(Public|Private)/")
	if(NOT Sources)
		return()
	endif()
	add_executable(${NAME} ${Sources})
	target_compile_options(${NAME} PRIVATE ${CORVANE_WARNINGS})
	target_link_libraries(${NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
	gtest_discover_tests(${NAME} DISCOVERY_TIMEOUT 60)
	# The discovered tests get their properties from a script CTest runs after the discovered list:
	# gtest_discover_tests splits its PROPERTIES values apart, so that of a list-valued ENVIRONMENT only
	# the first variable would arrive. A test that ends in GTEST_SKIP is reported as skipped, not
	# passed, by gtest's summary of skipped tests (which CMake's own pattern also catches). Each test is
	# labelled with its program, so that a run can pick programs (ctest -L).
	set(PropertiesScript "${CMAKE_CURRENT_BINARY_DIR}/${NAME}_properties.cmake")
	file(CONFIGURE OUTPUT "${PropertiesScript}" @ONLY CONTENT [==[
if(@NAME@_TESTS)
	set_tests_properties(${@NAME@_TESTS} PROPERTIES ENVIRONMENT [=[@CORVANE_TEST_ENVIRONMENT@]=] LABELS @NAME@
		SKIP_REGULAR_EXPRESSION [=[\[  SKIPPED \] [0-9]+ tests?, listed below]=])
endif()
]==])
	set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${PropertiesScript}")
endfunction()

# corvane_link_loaded_module(<target> <module>...): links modules that the target reaches only through
# their interface and the module manager (FModuleManager::LoadModuleChecked), as the engine's
# ImageWrapper is reached. Nothing refers to their symbols, so the linker would drop them; kept, they
# load with the target and their IMPLEMENT_MODULE registers them by name.
function(corvane_link_loaded_module TARGET)
	target_link_libraries(${TARGET} PRIVATE "-Wl,--no-as-needed" ${ARGN} "-Wl,--as-needed")
endfunction()
