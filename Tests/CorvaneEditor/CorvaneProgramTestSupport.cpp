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

/**
 *     7 ------ 6
 *    /|       /|    a closed cube cage, 8 points and 6 quads wound outward, in an ASCII FBX 7.4
 *   4 ------ 5 |    file (Z up, centimetres); cooked at level 1 it has 26 points, at level 2 98
 *   | 3 -----|-2
 *   |/       |/
 *   0 ------ 1
 */
std::string WriteCubeFbx(const std::filesystem::path& Dir)
{
	const std::filesystem::path Path = Dir / "cube.fbx";
	std::ofstream(Path, std::ios::binary) << "; FBX 7.4.0 project file\n"
											 "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
											 "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
											 "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",2\n"
											 "\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",1\n"
											 "\t\tP: \"CoordAxisSign\", \"int\", \"Integer\", \"\",-1\n"
											 "\t}\n}\n"
											 "Objects:  {\n"
											 "\tGeometry: 100, \"Geometry::Cube\", \"Mesh\" {\n"
											 "\t\tVertices: *24 {\n\t\t\ta: 0,0,0,1,0,0,1,1,0,0,1,0,0,0,1,1,0,1,1,1,1,0,1,1\n\t\t}\n"
											 "\t\tPolygonVertexIndex: *24 {\n\t\t\ta: 0,3,2,-2,4,5,6,-8,0,1,5,-5,1,2,6,-6,2,3,7,-7,3,0,4,-8\n\t\t}\n"
											 "\t}\n"
											 "\tModel: 200, \"Model::Cube\", \"Mesh\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n\t\t}\n\t}\n"
											 "}\n"
											 "Connections:  {\n\tC: \"OO\",100,200\n\tC: \"OO\",200,0\n}\n";
	return Path.string();
}
