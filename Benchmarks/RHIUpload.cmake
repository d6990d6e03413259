corvane_benchmark(RHIUploadBenchmark SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/RHIUpload.cpp
	SMOKE "BM_WriteLockUpload/bytes:256$"
	LIBS CorvaneTestCommon RHI)
