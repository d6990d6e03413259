#pragma once

#include <cstdint>
#include <string>
#include <vector>

/**
 * Writes binary FBX files for the tests: a record tree with typed properties, 32-bit record offsets
 * before version 7500 and 64-bit from it on, arrays raw or deflated.
 */
namespace FbxTestWriter
{
	struct FProperty
	{
		char Type = 'I';
		int64_t Int = 0;
		double Real = 0.0;
		std::string String;
		std::vector<double> Reals;
		std::vector<int64_t> Ints;
	};

	FProperty Int(int32_t Value);
	FProperty Long(int64_t Value);
	FProperty Double(double Value);
	FProperty String(const std::string& Value);
	/** "Name\0\1Class", as binary files store object names. */
	FProperty ObjectName(const std::string& Name, const std::string& Class);
	FProperty Doubles(std::vector<double> Values);
	FProperty Floats(std::vector<double> Values);
	FProperty Ints(std::vector<int64_t> Values);

	struct FRecord
	{
		std::string Name;
		std::vector<FProperty> Properties;
		std::vector<FRecord> Children;

		FRecord& Add(FRecord Child)
		{
			Children.push_back(std::move(Child));
			return Children.back();
		}
	};

	/** A Properties70 entry P: name, type, label, flags, then the values. */
	FRecord P(const std::string& Name, const std::string& Type, std::vector<FProperty> Values);

	/** The whole file: magic, version, the records, the null record and a footer. */
	std::string WriteBinary(const std::vector<FRecord>& Records, uint32_t Version, bool bCompressArrays);

	/** Writes bytes to a file, creating the directories. */
	void WriteFile(const std::string& Path, const std::string& Bytes);
}
