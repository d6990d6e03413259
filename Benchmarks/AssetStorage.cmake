corvane_benchmark(AssetStorageBenchmark SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/AssetStorage.cpp
	SMOKE "BM_LoadAsset/faces:1000/everything:0$"
	LIBS CorvaneTestCommon CorvaneEditor)
target_include_directories(AssetStorageBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/Source/CorvaneEditor/Private)
target_include_directories(AssetStorageBenchmark SYSTEM PRIVATE "${OSD_INCLUDE_DIR}")
