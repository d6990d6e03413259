/*
 * Gives the command-line tests their tools: shell runs of the built program, byte reads of files
 * and folders, and writers of small FBX and Alembic inputs. Every run goes through
 * RunShellCommand, which starts the command with popen, collects what it prints and turns its wait
 * status into an exit code. Each writer puts a fixed file name into the given folder and returns
 * the path, which tests then pass on a cook's command line. ReadBytes and ReadTree let a test
 * compare a project before and after a run that must change nothing.
 */
#include "CorvaneProgramTestSupport.h"

#include "Alembic/AbcCoreOgawa/All.h"
#include "Alembic/AbcGeom/All.h"
#include "CoreMinimal.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/wait.h>

namespace
{
	// Runs Command through the shell and returns what it printed on stdout, with its exit code.
	// Callers add "2>&1" themselves when they want stderr in the output too.
	FProgramResult RunShellCommand(const std::string& Command)
	{
		// ExitCode starts at -1, so a command that could not be started reports -1 with empty
		// output.
		FProgramResult Result;
		FILE* Pipe = popen(Command.c_str(), "r");
		if (!Pipe)
		{
			return Result;
		}
		char Buffer[4096];
		// fgets stops at each newline or after 4095 bytes, and the pieces are appended in order,
		// so long lines come back whole.
		while (std::fgets(Buffer, sizeof(Buffer), Pipe))
		{
			Result.Output += Buffer;
		}
		// pclose waits for the command to end and returns its wait status.
		const int Status = pclose(Pipe);
		// A command ended by a signal has no exit status, so it reports -1.
		Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
		return Result;
	}
}

FProgramResult RunCorvane(const std::string& Args, const std::string& Launcher)
{
	// With Launcher "env X=1" and Args "render A" the command is: env X=1 "<program>" render A
	// 2>&1. The program path is quoted so that spaces in it survive the shell. Args are pasted
	// unquoted, so callers must quote their own paths.
	return RunShellCommand((Launcher.empty() ? std::string() : Launcher + " ") + "\"" + CORVANE_PROGRAM_PATH + "\" " + Args + " 2>&1");
}

// If the file redirection came first, stderr would follow stdout into the file and the pipe would
// get nothing.
FProgramResult RunCorvaneWithStdoutTo(const std::string& Args, const std::filesystem::path& StdoutFile)
{
	// stderr is sent to the pipe before stdout is sent to the file.
	return RunShellCommand("\"" + std::string(CORVANE_PROGRAM_PATH) + "\" " + Args + " 2>&1 >\"" + StdoutFile.string() + "\"");
}

std::string ReadBytes(const std::filesystem::path& Path)
{
	// Binary mode keeps the bytes exact. A file that cannot be opened leaves the stream failed, so
	// the two iterators compare equal at once and the result is empty.
	std::ifstream File(Path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> ReadTree(const std::filesystem::path& Dir)
{
	// Keys are full path strings and std::map keeps them sorted. Two reads of the same tree
	// therefore compare equal only when the same files hold the same bytes.
	std::map<std::string, std::string> Files;
	// The iterator throws when Dir does not exist.
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(Dir))
	{
		// Folders are skipped, so a run that only adds an empty folder leaves the map unchanged.
		if (Entry.is_regular_file())
		{
			Files[Entry.path().string()] = ReadBytes(Entry.path());
		}
	}
	return Files;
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
	// The temporary stream closes at the end of this statement, so the file is complete before the
	// path is returned. Vertices holds 24 numbers: the 8 points, three coordinates each. In
	// PolygonVertexIndex each face's last index is stored as its bitwise complement, so 0,3,2,-2
	// is the face 0,3,2,1 and -8 closes a face at 7. The two connections hang the geometry on the
	// model and the model on the scene root 0.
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

/**
 *  3 --- 2
 *  |     |   one quad in an Alembic cache: 3 samples at 24 frames per second from FirstFrame (1 s by default)
 *  0 --- 1
 */
std::string WriteQuadCache(const std::filesystem::path& Dir, const int FirstFrame)
{
	using namespace Alembic::AbcGeom;
	const std::filesystem::path Path = Dir / "quad.abc";
	OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), Path.string());
	// Sampling starts at FirstFrame / 24 seconds and steps by 1/24. The default 24 puts the
	// samples at frames 24, 25 and 26; a FirstFrame of -2 puts them at -2, -1 and 0. The division
	// is done in double, so negative starts are kept.
	OPolyMesh Mesh(Archive.getTop(), "quad", Archive.addTimeSampling(TimeSampling(1.0 / 24.0, FirstFrame / 24.0)));
	const std::vector<int32> Counts = {4};
	const std::vector<int32> Indices = {0, 1, 2, 3};
	const std::vector<V3f> Points = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(1, 1, 0), V3f(0, 1, 0)};
	// Each set call appends one sample. The same points go in three times, so the quad holds still
	// across its three frames.
	for (int32 Sample = 0; Sample < 3; ++Sample)
	{
		Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()), Int32ArraySample(Indices.data(), Indices.size()),
			Int32ArraySample(Counts.data(), Counts.size())));
	}
	// Archive and Mesh are destroyed on return, which closes the archive before callers read it.
	return Path.string();
}

/**
 *  3 --- 2          3 --- 2
 *  |     |   then   |     4   the quad of WriteQuadCache at frames 24 and 25, a pentagon at frame 26
 *  0 --- 1          0 --- 1
 */
std::string WriteChangingTopologyCache(const std::filesystem::path& Dir)
{
	using namespace Alembic::AbcGeom;
	const std::filesystem::path Path = Dir / "changing.abc";
	OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), Path.string());
	// Starts at 1 s, so the three samples are frames 24, 25 and 26, as with WriteQuadCache's
	// default.
	OPolyMesh Mesh(Archive.getTop(), "quad", Archive.addTimeSampling(TimeSampling(1.0 / 24.0, 1.0)));
	const std::vector<int32> QuadCounts = {4};
	const std::vector<int32> QuadIndices = {0, 1, 2, 3};
	const std::vector<V3f> QuadPoints = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(1, 1, 0), V3f(0, 1, 0)};
	const std::vector<int32> PentagonCounts = {5};
	const std::vector<int32> PentagonIndices = {0, 1, 4, 2, 3};
	// The fifth point, at (1.2, 0.5), lies right of the edge from 1 to 2. The index list places it
	// between them, so the pentagon keeps the quad's winding.
	const std::vector<V3f> PentagonPoints = {V3f(0, 0, 0), V3f(1, 0, 0), V3f(1, 1, 0), V3f(0, 1, 0), V3f(1.2f, 0.5f, 0)};
	for (int32 Sample = 0; Sample < 3; ++Sample)
	{
		// Samples 0 and 1 (frames 24 and 25) take the quad and sample 2 (frame 26) takes the
		// pentagon, so the point count goes from 4 to 5 at frame 26.
		const bool bQuad = Sample < 2;
		const std::vector<V3f>& Points = bQuad ? QuadPoints : PentagonPoints;
		const std::vector<int32>& Indices = bQuad ? QuadIndices : PentagonIndices;
		const std::vector<int32>& Counts = bQuad ? QuadCounts : PentagonCounts;
		Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()), Int32ArraySample(Indices.data(), Indices.size()),
			Int32ArraySample(Counts.data(), Counts.size())));
	}
	return Path.string();
}

int RemoveBulkSidecars(const std::filesystem::path& Dir)
{
	// Paths are collected during the walk and removed after it. Removing entries while
	// recursive_directory_iterator is walking the folder would leave it unspecified whether they
	// are still visited.
	std::vector<std::filesystem::path> Sidecars;
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(Dir))
	{
		// Only regular files whose extension is exactly ".ubulk" are taken; the comparison is
		// case-sensitive.
		if (Entry.is_regular_file() && Entry.path().extension() == ".ubulk")
		{
			Sidecars.push_back(Entry.path());
		}
	}
	for (const std::filesystem::path& Sidecar : Sidecars)
	{
		std::filesystem::remove(Sidecar);
	}
	// Callers assert the count is above zero, so a cook that wrote no sidecars does not pass
	// unnoticed.
	return int(Sidecars.size());
}

/**
 *     7 ------ 6
 *    /|       /|    the FBX cube's point p at (-p.x, p.z, p.y), source Y up: the reader's swap of Y and
 *   4 ------ 5 |    Z gives (-p.x, p.y, p.z), the FBX reader's X negation; the map is a rotation, so
 *   | 3 -----|-2    each face is the FBX face in reverse, clockwise seen from outside
 *   |/       |/
 *   0 ------ 1
 */
std::string WriteCubeCache(const std::filesystem::path& Dir)
{
	using namespace Alembic::AbcGeom;
	const std::filesystem::path Path = Dir / "cube.abc";
	OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), Path.string());
	// Start time 0, so the one sample is frame 0.
	OPolyMesh Mesh(Archive.getTop(), "cube", Archive.addTimeSampling(TimeSampling(1.0 / 24.0, 0.0)));
	const std::vector<int32> Counts = {4, 4, 4, 4, 4, 4};
	// Each face is the FBX cube's face reversed: FBX face 0,3,2,1 becomes 1,2,3,0, and 4,5,6,7
	// becomes 7,6,5,4.
	const std::vector<int32> Indices = {1, 2, 3, 0, 7, 6, 5, 4, 4, 5, 1, 0, 5, 6, 2, 1, 6, 7, 3, 2, 7, 4, 0, 3};
	// Under the rule (-x, z, y), FBX point 1 at (1,0,0) becomes (-1,0,0) and FBX point 2 at
	// (1,1,0) becomes (-1,0,1).
	const std::vector<V3f> Points = {V3f(0, 0, 0), V3f(-1, 0, 0), V3f(-1, 0, 1), V3f(0, 0, 1), V3f(0, 1, 0), V3f(-1, 1, 0), V3f(-1, 1, 1), V3f(0, 1, 1)};
	Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()), Int32ArraySample(Indices.data(), Indices.size()),
		Int32ArraySample(Counts.data(), Counts.size())));
	return Path.string();
}

/**
 *     7 ------ 6
 *    /|       /|   a unit cube in an Alembic cache, every face wound the same way round: 4 samples at
 *   4 ------ 5 |   24 frames per second from 1 s, moving by +0.5 along the source's x each sample
 *   | 3 -----|-2
 *   |/       |/
 *   0 ------ 1
 */
std::string WriteMovingCubeCache(const std::filesystem::path& Dir)
{
	using namespace Alembic::AbcGeom;
	const std::filesystem::path Path = Dir / "movingcube.abc";
	OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), Path.string());
	// Starts at 1 s, so the four samples are frames 24 to 27.
	OPolyMesh Mesh(Archive.getTop(), "cube", Archive.addTimeSampling(TimeSampling(1.0 / 24.0, 1.0)));
	const std::vector<int32> Counts = {4, 4, 4, 4, 4, 4};
	// Uses the same face order as the FBX cube's faces.
	const std::vector<int32> Indices = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
	for (int32 Sample = 0; Sample < 4; ++Sample)
	{
		// X is 0, 0.5, 1.0 and 1.5 for samples 0 to 3, and gives the cube's low-x side.
		const float X = 0.5f * float(Sample);
		// The points are rebuilt for each sample: a unit cube with its base in the source's y = 0
		// plane, shifted to the new x.
		const std::vector<V3f> Points = {V3f(X, 0, 0), V3f(X + 1, 0, 0), V3f(X + 1, 0, 1), V3f(X, 0, 1), V3f(X, 1, 0), V3f(X + 1, 1, 0),
			V3f(X + 1, 1, 1), V3f(X, 1, 1)};
		Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()), Int32ArraySample(Indices.data(), Indices.size()),
			Int32ArraySample(Counts.data(), Counts.size())));
	}
	return Path.string();
}

// Fails unless the exit code equals Refusal.ExitCode and Refusal.Message appears somewhere in the
// combined output. The right message with the wrong code still fails. Prefix goes before the
// arguments so that an option such as --project reaches the program ahead of the subcommand.
testing::AssertionResult IsRefusedAs(const std::string& Prefix, const FProgramRefusal& Refusal)
{
	const FProgramResult Result = RunCorvane(Prefix + Refusal.Args);
	if (Result.ExitCode != Refusal.ExitCode || Result.Output.find(Refusal.Message) == std::string::npos)
	{
		// The failure text carries the whole output, so the test log shows what the program said
		// instead.
		return testing::AssertionFailure() << "exit code " << Result.ExitCode << " (expected " << Refusal.ExitCode << ") and output:\n"
										   << Result.Output << "\nwithout: " << Refusal.Message;
	}
	return testing::AssertionSuccess();
}
