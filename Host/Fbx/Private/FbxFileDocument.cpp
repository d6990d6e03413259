/*
 * Turns a parsed FBX record tree into an indexed list of objects, a list of object-to-object
 * connections, per-class property templates and the GlobalSettings record. Build must run first,
 * and FindObject, GetProperties and GetGlobalSettings only read what it stored. Every stored
 * pointer refers into the record tree instead of copying from it. Property tables are filled from
 * Properties70 blocks, template before object, so an object's own value replaces the template's.
 */
#include "FbxFileDocument.h"

namespace fbxsdk::Private
{
	namespace
	{
		/** Binary names are "Name\0\1Class", ASCII ones "Class::Name". */
		std::string ObjectName(const std::string& Stored, bool bBinary)
		{
			// Binary files keep the name before the "\0\1" separator, so "Cube\0\1Model" gives
			// "Cube". ASCII files keep what follows "::", so "Model::Cube" gives "Cube". A name
			// without its separator is returned whole.
			if (bBinary)
			{
				const size_t Separator = Stored.find(std::string_view("\0\1", 2));
				return Separator == std::string::npos ? Stored : Stored.substr(0, Separator);
			}
			const size_t Separator = Stored.find("::");
			return Separator == std::string::npos ? Stored : Stored.substr(Separator + 2);
		}

		bool PropertyIsInt(const FbxRecord& Record, size_t Index)
		{
			return Index < Record.Properties.size() && Record.Properties[Index].IsNumber();
		}
	}

	double FbxPropertyEntry::Real(size_t Index) const
	{
		// The first four properties of a P entry are name, type, label and flags, so value Index
		// sits at Index + 4. For "Lcl Translation", ..., 1, 2, 3, Real(2) reads slot 6 and returns
		// 3.
		const size_t Slot = Index + 4;
		if (Slot >= Record->Properties.size() || !Record->Properties[Slot].IsNumber())
		{
			return 0.0;
		}
		return Record->Properties[Slot].Real;
	}

	void FbxPropertyTable::AddFrom(const FbxRecord* Properties70)
	{
		if (!Properties70)
		{
			return;
		}
		for (const FbxRecord& Entry : Properties70->Children)
		{
			if (Entry.Name == "P" && !Entry.Properties.empty() && Entry.Properties[0].Type == 'S')
			{
				// Because entries are assigned by name, a later entry with the same name replaces
				// an earlier one. GetProperties relies on this to let an object's own values
				// override its template.
				Entries[Entry.Properties[0].String] = FbxPropertyEntry{&Entry};
			}
		}
	}

	const FbxPropertyEntry* FbxPropertyTable::Find(const std::string& Name) const
	{
		const auto Found = Entries.find(Name);
		return Found == Entries.end() ? nullptr : &Found->second;
	}

	double FbxPropertyTable::GetReal(const std::string& Name, double Default) const
	{
		const FbxPropertyEntry* Entry = Find(Name);
		// The value must be present and numeric; otherwise Default is returned rather than the 0
		// that Real gives for a missing value.
		return Entry && Entry->ValueCount() >= 1 && PropertyIsInt(*Entry->Record, 4) ? Entry->Real(0) : Default;
	}

	int64_t FbxPropertyTable::GetInt(const std::string& Name, int64_t Default) const
	{
		const FbxPropertyEntry* Entry = Find(Name);
		return Entry && Entry->ValueCount() >= 1 && PropertyIsInt(*Entry->Record, 4) ? Entry->Record->Properties[4].Int : Default;
	}

	void FbxPropertyTable::GetReal3(const std::string& Name, const double Default[3], double Out[3]) const
	{
		const FbxPropertyEntry* Entry = Find(Name);
		// Only the count is checked here, so a present entry with a non-numeric value yields 0 for
		// that axis, not Default.
		const bool bPresent = Entry && Entry->ValueCount() >= 3;
		for (size_t Axis = 0; Axis < 3; ++Axis)
		{
			Out[Axis] = bPresent ? Entry->Real(Axis) : Default[Axis];
		}
	}

	bool FbxFileDocument::Build(const FbxRecord& Root, bool bBinary, std::string& OutError)
	{
		if (const FbxRecord* Header = Root.Find("FBXHeaderExtension"))
		{
			const FbxRecord* VersionRecord = Header->Find("FBXVersion");
			if (VersionRecord && PropertyIsInt(*VersionRecord, 0))
			{
				Version = static_cast<int>(VersionRecord->Properties[0].Int);
			}
		}
		GlobalSettings = Root.Find("GlobalSettings");
		if (const FbxRecord* Definitions = Root.Find("Definitions"))
		{
			for (const FbxRecord& ObjectType : Definitions->Children)
			{
				if (ObjectType.Name != "ObjectType" || ObjectType.Properties.empty())
				{
					continue;
				}
				if (const FbxRecord* Template = ObjectType.Find("PropertyTemplate"))
				{
					// Keyed by the ObjectType's first property, which GetProperties matches
					// against each object's record name. A template without Properties70 stores
					// null, which AddFrom ignores.
					Templates[ObjectType.Properties[0].String] = Template->Find("Properties70");
				}
			}
		}
		if (const FbxRecord* ObjectsRecord = Root.Find("Objects"))
		{
			for (const FbxRecord& Record : ObjectsRecord->Children)
			{
				if (Record.Properties.size() < 2 || !PropertyIsInt(Record, 0) || Record.Properties[1].Type != 'S')
				{
					// Entries without an id (the SDK writes none in 7.x) are not objects.
					continue;
				}
				FbxFileObject Object;
				Object.Id = Record.Properties[0].Int;
				Object.Class = Record.Name;
				Object.Name = ObjectName(Record.Properties[1].String, bBinary);
				Object.SubClass = Record.Properties.size() > 2 ? Record.Properties[2].String : std::string();
				Object.Record = &Record;
				// The index is taken before push_back, so it is the position the object is about
				// to occupy. Id 0 and a repeated id both stop the build.
				if (Object.Id == 0 || !ObjectIndex.emplace(Object.Id, Objects.size()).second)
				{
					OutError = "object id " + std::to_string(Object.Id) + " is used twice";
					return false;
				}
				Objects.push_back(std::move(Object));
			}
		}
		if (const FbxRecord* ConnectionsRecord = Root.Find("Connections"))
		{
			for (const FbxRecord& Record : ConnectionsRecord->Children)
			{
				// Only object-to-object links ("OO") are kept; other connection kinds are skipped
				// rather than rejected.
				if (Record.Name != "C" || Record.Properties.empty() || Record.Properties[0].String != "OO")
				{
					continue;
				}
				if (!PropertyIsInt(Record, 1) || !PropertyIsInt(Record, 2))
				{
					OutError = "connection without two object ids";
					return false;
				}
				Connections.push_back(FbxFileConnection{Record.Properties[1].Int, Record.Properties[2].Int});
			}
		}
		return true;
	}

	const FbxFileObject* FbxFileDocument::FindObject(int64_t Id) const
	{
		const auto Found = ObjectIndex.find(Id);
		return Found == ObjectIndex.end() ? nullptr : &Objects[Found->second];
	}

	FbxPropertyTable FbxFileDocument::GetProperties(const FbxFileObject& Object) const
	{
		FbxPropertyTable Table;
		const auto Template = Templates.find(Object.Class);
		if (Template != Templates.end())
		{
			Table.AddFrom(Template->second);
		}
		Table.AddFrom(Object.Record->Find("Properties70"));
		return Table;
	}

	FbxPropertyTable FbxFileDocument::GetGlobalSettings() const
	{
		FbxPropertyTable Table;
		if (GlobalSettings)
		{
			Table.AddFrom(GlobalSettings->Find("Properties70"));
		}
		return Table;
	}
}
