#pragma once

#include "FbxRecord.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace fbxsdk::Private
{
	/** One "P" entry of a Properties70 block: its values after name, type, label and flags. */
	struct FbxPropertyEntry
	{
		const FbxRecord* Record = nullptr;

		size_t ValueCount() const { return Record->Properties.size() > 4 ? Record->Properties.size() - 4 : 0; }
		/** 0 for a missing or non-numeric value. */
		double Real(size_t Index) const;
	};

	/** Named properties of an object, its class template's defaults under its own values. */
	class FbxPropertyTable
	{
	public:
		void AddFrom(const FbxRecord* Properties70);
		const FbxPropertyEntry* Find(const std::string& Name) const;
		double GetReal(const std::string& Name, double Default) const;
		int64_t GetInt(const std::string& Name, int64_t Default) const;
		/** Three values, or Default when the property is missing or shorter. */
		void GetReal3(const std::string& Name, const double Default[3], double Out[3]) const;

	private:
		std::unordered_map<std::string, FbxPropertyEntry> Entries;
	};

	/** An object of the Objects section. */
	struct FbxFileObject
	{
		int64_t Id = 0;
		/** The record name: Model, Geometry, Material, ... */
		std::string Class;
		/** The third property: "Mesh", "Null", ... */
		std::string SubClass;
		/** The object's name without the class part ("Cube" from "Model::Cube" or "Cube\0\1Model"). */
		std::string Name;
		const FbxRecord* Record = nullptr;
	};

	/** An object-to-object connection: Child connects to Parent (0 = the scene's root). */
	struct FbxFileConnection
	{
		int64_t Child = 0;
		int64_t Parent = 0;
	};

	/**
	 * The file as objects and connections. The record tree it reads from must outlive it.
	 */
	class FbxFileDocument
	{
	public:
		/** False with OutError for a structure that no FBX 7 file has (duplicate ids, malformed entries). */
		bool Build(const FbxRecord& Root, bool bBinary, std::string& OutError);

		/** FBXVersion of the header (7400 for 7.4), 0 when missing. */
		int GetVersion() const { return Version; }
		const std::vector<FbxFileObject>& GetObjects() const { return Objects; }
		const FbxFileObject* FindObject(int64_t Id) const;
		/** Object-to-object connections in file order. */
		const std::vector<FbxFileConnection>& GetConnections() const { return Connections; }
		/** The object's properties over its class template (Definitions). */
		FbxPropertyTable GetProperties(const FbxFileObject& Object) const;
		/** GlobalSettings' properties. */
		FbxPropertyTable GetGlobalSettings() const;

	private:
		int Version = 0;
		std::vector<FbxFileObject> Objects;
		std::unordered_map<int64_t, size_t> ObjectIndex;
		std::vector<FbxFileConnection> Connections;
		std::map<std::string, const FbxRecord*> Templates;
		const FbxRecord* GlobalSettings = nullptr;
	};
}
