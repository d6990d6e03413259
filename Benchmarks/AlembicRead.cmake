corvane_benchmark(AlembicReadBenchmark SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/AlembicRead.cpp
	SMOKE "/points:10000$" LIBS Corvane Alembic)
