corvane_benchmark(GpuEvaluationBenchmark SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/GpuEvaluation.cpp
	SMOKE "/faces:1000/level:1/real_time$"
	LIBS CorvanePluginTestSupport Corvane RHI RenderCore ${OSD_CPU_LIBRARY})
target_include_directories(GpuEvaluationBenchmark SYSTEM PRIVATE "${OSD_INCLUDE_DIR}")
# The benchmark maps the plug-in's shader folder itself, as the runtime module does from the descriptor.
target_compile_definitions(GpuEvaluationBenchmark PRIVATE CORVANE_PLUGIN_DIR="${CMAKE_SOURCE_DIR}")
# OmpEvaluator runs on OpenMP's default thread count, which the benchmark reports.
find_package(OpenMP REQUIRED COMPONENTS CXX)
target_link_libraries(GpuEvaluationBenchmark PRIVATE OpenMP::OpenMP_CXX)
