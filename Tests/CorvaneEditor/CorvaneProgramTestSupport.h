#pragma once

// Tests of the command line: the built corvane program run as a user runs it.

#include <filesystem>
#include <string>

struct FProgramResult
{
	int ExitCode = -1;
	std::string Output;
};

/** Runs the built corvane program with Args (shell words), stdout and stderr together. */
FProgramResult RunCorvane(const std::string& Args);

/** The bytes of a file, or empty when it cannot be read. */
std::string ReadBytes(const std::filesystem::path& Path);

/** Writes the closed cube cage sketched at its definition as the ASCII FBX file Dir/cube.fbx; returns its path. */
std::string WriteCubeFbx(const std::filesystem::path& Dir);

/** Writes the one-quad Alembic cache sketched at its definition as Dir/quad.abc; returns its path. */
std::string WriteQuadCache(const std::filesystem::path& Dir);
