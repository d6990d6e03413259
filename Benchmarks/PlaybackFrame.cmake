# The program's own playback (its stage, its boot of the host) and the demo's sample cache, built into the benchmark.
corvane_benchmark(PlaybackFrameBenchmark
	SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/PlaybackFrame.cpp ${CMAKE_SOURCE_DIR}/Programs/corvane/Stage/SubdivStage.cpp ${CMAKE_SOURCE_DIR}/Programs/corvane/LogErrorWatch.cpp
		${CMAKE_SOURCE_DIR}/Programs/corvane/HostBoot.cpp ${CMAKE_SOURCE_DIR}/Programs/corvane/Demo/SampleCache.cpp
	SMOKE "BM_PlaybackFrame/level:0/prefetch:2/real_time$"
	LIBS CorvaneTestCommon Core CoreUObject Engine Projects Corvane CorvaneEditor RHI RenderCore Renderer Alembic UnrealEd AssetRegistry SlateCore Slate PropertyEditor ToolMenus)
target_include_directories(PlaybackFrameBenchmark PRIVATE "${CMAKE_SOURCE_DIR}/Programs/corvane" "${CMAKE_SOURCE_DIR}/Programs/corvane/Stage"
	"${CMAKE_SOURCE_DIR}/Programs/corvane/Demo")
target_compile_definitions(PlaybackFrameBenchmark PRIVATE
	CORVANE_PLUGIN_DIR="${CMAKE_SOURCE_DIR}"
	CORVANE_BINARIES_DIR="${CORVANE_BINARIES_DIR}")
