#include "FuzzInputFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace FuzzInputFile
{
	namespace
	{
		void RemoveDirectory()
		{
			std::error_code Ignored;
			std::filesystem::remove_all(GetDirectory(), Ignored);
		}
	}

	const std::string& GetDirectory()
	{
		static const std::string Directory = [] {
			// Memory-backed where the machine has it: a fuzz run writes millions of inputs.
			const char* Base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
			std::string Template = std::string(Base) + "/corvane-fuzz-XXXXXX";
			if (!mkdtemp(Template.data()))
			{
				std::perror("corvane fuzz: cannot make an input directory");
				std::abort();
			}
			return Template;
		}();
		static const bool bRegistered = std::atexit(&RemoveDirectory) == 0;
		(void)bRegistered;
		return Directory;
	}

	std::string Write(const std::string& Name, const uint8_t* Data, size_t Size)
	{
		const std::string Path = GetDirectory() + "/" + Name;
		std::ofstream File(Path, std::ios::binary | std::ios::trunc);
		File.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
		File.close();
		if (!File)
		{
			std::fprintf(stderr, "corvane fuzz: cannot write %s\n", Path.c_str());
			std::abort();
		}
		return Path;
	}
}
