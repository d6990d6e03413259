corvane_benchmark(StencilCookBenchmark SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/StencilCook.cpp
	SMOKE "BM_BuildAllLevels/faces:1000/level:1$"
	LIBS CorvanePluginTestSupport CorvaneEditor ${OSD_CPU_LIBRARY})
target_include_directories(StencilCookBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/Source/CorvaneEditor/Private)
