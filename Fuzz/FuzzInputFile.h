#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/**
 * The readers under test take file paths, as the editor hands them: each input is written to a file
 * in a directory of the process's own, removed at exit (or, after a finding, by the next run).
 * Fuzz targets run on one thread.
 */
namespace FuzzInputFile
{
	/** The process's own directory, made on first use. */
	const std::string& GetDirectory();

	/** Writes Size bytes to Name in that directory and returns the file's path; aborts if it cannot. */
	std::string Write(const std::string& Name, const uint8_t* Data, size_t Size);
}
