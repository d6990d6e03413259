# The demo's sample cache is written by the program's own writer; the stream's asset is made as the tests make it.
corvane_benchmark(AlembicReadBenchmark SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/AlembicRead.cpp ${CMAKE_SOURCE_DIR}/Programs/corvane/Demo/SampleCache.cpp
	SMOKE "/points:10000$|StreamFrames/points:0/prefetch:2/paced:1/real_time$" LIBS Corvane Alembic)
target_include_directories(AlembicReadBenchmark PRIVATE "${CMAKE_SOURCE_DIR}/Programs/corvane/Demo" "${CMAKE_SOURCE_DIR}/Tests/Corvane")
