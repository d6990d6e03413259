#include "FuzzInputFile.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace FuzzInputFile
{
	namespace
	{
		/** Folders are named "<prefix><process id>-<random>" so that a later run can tell whose they were. */
		constexpr std::string_view DirectoryPrefix = "corvane-fuzz-";

		void RemoveDirectory()
		{
			std::error_code Ignored;
			std::filesystem::remove_all(GetDirectory(), Ignored);
		}

		/**
		 * A run that ends in a finding exits without its exit handlers, leaving its folder behind: the
		 * folders of processes that no longer exist go when the next run starts.
		 */
		void RemoveFoldersOfEndedRuns(const std::filesystem::path& Base)
		{
			std::error_code Error;
			for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Base, Error))
			{
				const std::string Name = Entry.path().filename().string();
				if (Name.rfind(DirectoryPrefix, 0) != 0)
				{
					continue;
				}
				pid_t Owner = 0;
				const char* First = Name.data() + DirectoryPrefix.size();
				const auto [End, ParseError] = std::from_chars(First, Name.data() + Name.size(), Owner);
				if (ParseError == std::errc() && End != First && *End == '-' && kill(Owner, 0) != 0 && errno == ESRCH)
				{
					std::filesystem::remove_all(Entry.path(), Error);
				}
			}
		}
	}

	const std::string& GetDirectory()
	{
		static const std::string Directory = [] {
			// Memory-backed where the machine has it: a fuzz run writes millions of inputs.
			const std::filesystem::path Base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
			RemoveFoldersOfEndedRuns(Base);
			std::string Template = (Base / (std::string(DirectoryPrefix) + std::to_string(getpid()) + "-XXXXXX")).string();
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
