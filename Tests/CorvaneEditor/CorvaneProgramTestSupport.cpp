#include "CorvaneProgramTestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <sys/wait.h>

FProgramResult RunCorvane(const std::string& Args)
{
	const std::string Command = std::string("\"") + CORVANE_PROGRAM_PATH + "\" " + Args + " 2>&1";
	FProgramResult Result;
	FILE* Pipe = popen(Command.c_str(), "r");
	if (!Pipe)
	{
		return Result;
	}
	char Buffer[4096];
	while (std::fgets(Buffer, sizeof(Buffer), Pipe))
	{
		Result.Output += Buffer;
	}
	const int Status = pclose(Pipe);
	Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
	return Result;
}

std::string ReadBytes(const std::filesystem::path& Path)
{
	std::ifstream File(Path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}
