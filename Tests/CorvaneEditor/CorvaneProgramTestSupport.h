#pragma once

// Tests of the command line: the built corvane program run as a user runs it.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

struct FProgramResult
{
	int ExitCode = -1;
	std::string Output;
};

/** A command line the program must refuse, and how. */
struct FProgramRefusal
{
	const char* Name;
	std::string Args;
	int ExitCode;
	/** Part of the output that gives the reason. */
	std::string Message;
};

/**
 * Runs the built corvane program with Args (shell words), stdout and stderr together; Launcher, when
 * given, are the words of a command that starts it ("prlimit --as=N").
 */
FProgramResult RunCorvane(const std::string& Args, const std::string& Launcher = std::string());

/** Runs the built corvane program with Args as RunCorvane does, but with its stdout written into StdoutFile: the result's output is stderr alone. */
FProgramResult RunCorvaneWithStdoutTo(const std::string& Args, const std::filesystem::path& StdoutFile);

/** The bytes of a file, or empty when it cannot be read. */
std::string ReadBytes(const std::filesystem::path& Path);

/** Every file under Dir with its bytes, so a run that must change nothing can be checked byte for byte. */
std::map<std::string, std::string> ReadTree(const std::filesystem::path& Dir);

/** Writes the closed cube cage sketched at its definition as the ASCII FBX file Dir/cube.fbx; returns its path. */
std::string WriteCubeFbx(const std::filesystem::path& Dir);

/**
 * Writes the cube of WriteCubeFbx as the Alembic cache Dir/cube.abc, one sample at 24 frames per second:
 * the points placed so that the Alembic reader puts them where the FBX reader puts the file's, each face
 * wound the way Alembic stores polygons (clockwise seen from outside); returns its path.
 */
std::string WriteCubeCache(const std::filesystem::path& Dir);

/** Writes the one-quad Alembic cache sketched at its definition as Dir/quad.abc, its first sample at FirstFrame; returns its path. */
std::string WriteQuadCache(const std::filesystem::path& Dir, int FirstFrame = 24);

/** Writes the cube cache sketched at its definition, moving along x, as Dir/movingcube.abc; returns its path. */
std::string WriteMovingCubeCache(const std::filesystem::path& Dir);

/**
 * Writes the one-quad cache of WriteQuadCache as Dir/changing.abc, whose third sample (frame 26) holds a fifth
 * point, so that its topology changes there; returns its path.
 */
std::string WriteChangingTopologyCache(const std::filesystem::path& Dir);

/** Removes every bulk-data sidecar (.ubulk) under Dir, as a copy that lost them would; returns how many. */
int RemoveBulkSidecars(const std::filesystem::path& Dir);

/** Runs the program with Prefix and Refusal's arguments; whether it exited with Refusal's code and gave its reason. */
testing::AssertionResult IsRefusedAs(const std::string& Prefix, const FProgramRefusal& Refusal);
