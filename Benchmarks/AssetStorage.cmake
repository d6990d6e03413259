corvane_benchmark(AssetStorageBenchmark SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/AssetStorage.cpp
	SMOKE "BM_LoadAsset/faces:1000/everything:0$"
	LIBS CorvanePluginTestSupport)
